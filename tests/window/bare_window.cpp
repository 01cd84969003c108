// A bare Qt window with the game's menu: what the toolkit costs by itself
// under the same key presses, the baseline of the window harness.
//
//   bare_window [--repaint MS]
//
// With --repaint it also repaints two small places every MS milliseconds,
// as the game does at each of its timer events: the toolkit's own cost of
// a frame at the game's rate.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace {

// Fills what it is asked to repaint, in a colour that changes every frame.
class View : public QWidget {
 public:
  int frame = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    for (const QRect& r : event->region()) p.fillRect(r, frame % 2 ? Qt::red : Qt::blue);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // As the game does: no shared-memory image, no bus daemon of its own.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  const int repaint_ms =
      argc == 3 && std::strcmp(argv[1], "--repaint") == 0 ? std::atoi(argv[2]) : 0;
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Start"))->setShortcut(QKeySequence(Qt::Key_F2));
  file->addAction(QStringLiteral("S&top"));
  QObject::connect(file->addAction(QStringLiteral("&Exit")), &QAction::triggered, &app,
                   &QApplication::quit);
  auto* view = new View;
  view->setFocusPolicy(Qt::StrongFocus);
  view->setAttribute(Qt::WA_OpaquePaintEvent);
  view->setMinimumSize(650, 505);
  window.setCentralWidget(view);
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, view, [view] {
    ++view->frame;
    const int x = (view->frame * 17) % 600;
    view->update(x, 200, 40, 40);
    view->update((x + 300) % 600, 400, 40, 40);
  });
  if (repaint_ms > 0) tick.start(repaint_ms);
  window.show();
  view->setFocus();
  return app.exec();
}
