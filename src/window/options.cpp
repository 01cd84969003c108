/*
 * Turns argv into either options to run with or an exit status and the text to print, without
 * printing or exiting itself. Qt's parser decides which options are present and whether the line
 * is well formed; raw_value() then walks argv again for the values, since the parser only holds
 * decoded text. Syntax errors come first, then help and version, then stray arguments and options
 * that do not go together.
 */
#include "window/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <string_view>

namespace zorbin {

namespace {

// The last value of the option --NAME on the command line as the toolkit's
// parser reads it (--NAME VALUE or --NAME=VALUE, options up to "--"), as
// the bytes of argv.
std::optional<std::string> raw_value(int argc, char** argv, std::string_view name) {
  // A later match overwrites an earlier one: "--record a --record=b" gives b.
  std::optional<std::string> value;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "--") break;
    if (a.size() < 3 || a.substr(0, 2) != "--") continue;
    const std::string_view option = a.substr(2);
    const auto eq = option.find('=');
    // Without '=' eq is npos, and substr() takes the whole option. Only the first '=' splits, so
    // "--name=a=b" gives "a=b".
    const std::string_view key = option.substr(0, eq);
    // These must be the options declared with a value name in read_command_line(). One left out
    // would have its separate value read as an argument of its own, and a value such as "--" would
    // end the walk early.
    const bool takes_value = key == "record" || key == "replay" || key == "live" || key == "name";
    if (eq == std::string_view::npos && takes_value && k + 1 < argc) {
      if (key == name) value = argv[k + 1];
      // Skips the value whichever option it belongs to: in "--record --live" the second word is a
      // file name, not an option.
      ++k;
    } else if (eq != std::string_view::npos && key == name) {
      value = std::string(option.substr(eq + 1));
    }
  }
  return value;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  QStringList args;
  // The parser expects the program's name first, so argv[0] goes in too. Decoding can lose bytes
  // that are not valid in the locale, which is why file names are not taken from here.
  for (int k = 0; k < argc; ++k) args << QString::fromLocal8Bit(argv[k]);
  QCommandLineParser parser;
  // Wrapped to 79 columns here; the toolkit wraps the options' texts.
  parser.setApplicationDescription(QStringLiteral(
      "An arcade platform game for one player: walk, climb and jump over five girder\n"
      "floors, collect the houses, keep clear of the mines, the holes, the lift and\n"
      "the creatures. F2 starts a game; the arrow keys walk and climb, Down crouches,\n"
      "Space jumps."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption record(
      QStringLiteral("record"),
      QStringLiteral("Record the game into FILE, a script that zorbin-sim replays."),
      QStringLiteral("FILE"));
  const QCommandLineOption force(QStringLiteral("force"),
                                 QStringLiteral("Let --record overwrite an existing FILE."));
  const QCommandLineOption replay(
      QStringLiteral("replay"),
      QStringLiteral("Play the recording FILE in the window; then the game is yours."),
      QStringLiteral("FILE"));
  const QCommandLineOption whole_scales(
      QStringLiteral("whole-scales"),
      QStringLiteral("Scale the playfield by whole numbers only (1x, 2x, ...), centred on black, "
                     "rather than filling the window with sharp pixels in between."));
  const QCommandLineOption live(
      QStringLiteral("live"),
      QStringLiteral("Play for the score table of the server at URL: a live seed is asked for "
                     "before the game, and the first game is sent to the table when it ends "
                     "(game over or Stop) and its place shown. The URL is https:// or, to "
                     "this machine only (127.0.0.1, localhost, [::1]), plain http://. "
                     "Without --live the game never uses the network."),
      QStringLiteral("URL"));
  const QCommandLineOption name(
      QStringLiteral("name"),
      QStringLiteral("The name to play for the table under, with its key kept (made the first "
                     "time) in ~/.config/zorbin-scores/keys, as zorbin-scores submit keeps it; "
                     "without it, the one name kept there."),
      QStringLiteral("NAME"));
  parser.addOptions({help, version, record, force, replay, whole_scales, live, name});
  // The toolkit names the program as the application object was started
  // (without one, not at all): the help names it as the user knows it.
  QString help_text = parser.helpText();
  const QString usage = QStringLiteral("Usage: ");
  // Swaps whatever stands between "Usage: " and " [options]" for kProgram. A help text of another
  // shape, such as a translated one, is left as it is.
  if (const qsizetype end = help_text.indexOf(QStringLiteral(" [options]"));
      help_text.startsWith(usage) && end > usage.size()) {
    help_text.replace(usage.size(), end - usage.size(), QLatin1String(kProgram));
  }
  // Fills in `line` and returns a copy of it. The options may be partly set by then, so a caller
  // has to look at exit_status before using them.
  const auto usage_error = [&](const QString& what) {
    line.err = std::string(kProgram) + ": " + what.toStdString() + "\n" + help_text.toStdString();
    line.exit_status = 2;
    return line;
  };
  // parse() reports a failure by returning false, where process() would print and end the program.
  // As it runs first, "--help" beside an unknown option is still an error with status 2.
  if (!parser.parse(args)) return usage_error(parser.errorText());
  // Checked before the stray arguments, so "--help extra" shows the help and ends with 0.
  if (parser.isSet(help)) {
    line.out = help_text.toStdString();
    line.exit_status = 0;
    return line;
  }
  if (parser.isSet(version)) {
    line.out = std::string(kProgram) + " " + ZORBIN_VERSION + "\n";
    line.exit_status = 0;
    return line;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
  }
  Options& options = line.options;
  // The parser has accepted the line by now, so raw_value() does no error checking of its own.
  if (parser.isSet(record)) options.record = raw_value(argc, argv, "record");
  if (parser.isSet(replay)) options.replay = raw_value(argc, argv, "replay");
  if (parser.isSet(live)) options.live = raw_value(argc, argv, "live");
  if (parser.isSet(name)) options.name = raw_value(argc, argv, "name");
  options.force = parser.isSet(force);
  options.whole_scales = parser.isSet(whole_scales);
  if (options.force && !options.record) {
    return usage_error(QStringLiteral("--force goes with --record"));
  }
  if (options.name && !options.live) return usage_error(QStringLiteral("--name goes with --live"));
  if (options.live && options.replay) {
    return usage_error(QStringLiteral("--live plays a game of its own, not with --replay"));
  }
  // exit_status is still empty here, which tells the caller to go on and run.
  return line;
}

}  // namespace zorbin
