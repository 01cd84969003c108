#include "sim/trace.h"

#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace zorbin {
namespace {

std::string control_name(std::string_view family, int index) {
  std::string name(family);
  if (index >= 0) {
    name += '(';
    name += std::to_string(index);
    name += ')';
  }
  return name;
}

void json_string(std::ostream& out, std::string_view s) {
  out << '"';
  for (char c : s) {
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out << "\\u00" << kHex[(c >> 4) & 0xF] << kHex[c & 0xF];
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

// Writes "name":{...} entries for the controls; with `before`, only the
// properties that differ from it.
class ControlsWriter {
 public:
  ControlsWriter(std::ostream& out, const Controls& now, const Controls* before)
      : out_(out), now_(now), before_(before) {}

  void write() {
    out_ << '{';
    std::vector<const Image*> old_images;
    if (before_)
      for_each_image(*before_,
                     [&](std::string_view, int, const Image& im) { old_images.push_back(&im); });
    std::size_t k = 0;
    for_each_image(now_, [&](std::string_view family, int index, const Image& im) {
      const Image* old = before_ ? old_images[k++] : nullptr;
      begin_props();
      if (!old || old->Left != im.Left) prop("Left") << im.Left;
      if (!old || old->Top != im.Top) prop("Top") << im.Top;
      if (!old || old->Visible != im.Visible) prop("Visible") << json_bool(im.Visible);
      end_props(family, index);
    });
    std::vector<const Label*> old_labels;
    if (before_)
      for_each_label(*before_, [&](std::string_view, const Label& l) { old_labels.push_back(&l); });
    k = 0;
    for_each_label(now_, [&](std::string_view name, const Label& l) {
      const Label* old = before_ ? old_labels[k++] : nullptr;
      begin_props();
      if (!old || old->Caption != l.Caption) json_string(prop("Caption"), l.Caption.get());
      if (!old || old->Visible != l.Visible) prop("Visible") << json_bool(l.Visible);
      end_props(name, -1);
    });
    std::vector<const Timer*> old_timers;
    if (before_)
      for_each_timer(*before_, [&](std::string_view, const Timer& t) { old_timers.push_back(&t); });
    k = 0;
    for_each_timer(now_, [&](std::string_view name, const Timer& t) {
      const Timer* old = before_ ? old_timers[k++] : nullptr;
      begin_props();
      if (!old || old->Enabled() != t.Enabled()) prop("Enabled") << json_bool(t.Enabled());
      if (!old || old->Interval() != t.Interval()) prop("Interval") << t.Interval();
      end_props(name, -1);
    });
    std::vector<const Switch*> old_switches;
    if (before_)
      for_each_switch(*before_,
                      [&](std::string_view, const Switch& s) { old_switches.push_back(&s); });
    k = 0;
    for_each_switch(now_, [&](std::string_view name, const Switch& s) {
      const Switch* old = before_ ? old_switches[k++] : nullptr;
      begin_props();
      if (!old || old->Enabled != s.Enabled) prop("Enabled") << json_bool(s.Enabled);
      end_props(name, -1);
    });
    out_ << '}';
  }

 private:
  void begin_props() {
    props_.str(std::string());
    props_.clear();
    any_prop_ = false;
  }
  std::ostream& prop(const char* name) {
    if (any_prop_) props_ << ',';
    any_prop_ = true;
    props_ << '"' << name << "\":";
    return props_;
  }
  void end_props(std::string_view family, int index) {
    if (!any_prop_) return;
    if (any_control_) out_ << ',';
    any_control_ = true;
    json_string(out_, control_name(family, index));
    out_ << ":{" << props_.str() << '}';
  }

  std::ostream& out_;
  const Controls& now_;
  const Controls* before_;
  std::ostringstream props_;
  bool any_prop_ = false;
  bool any_control_ = false;
};

template <class T>
void json_value(std::ostream& out, const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    out << static_cast<long long>(v);  // rnd, too, always holds a whole number
  } else {
    out << '[';
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (k) out << ',';
      out << static_cast<long long>(v[k]);
    }
    out << ']';
  }
}

void write_state(std::ostream& out, const GameState& s) {
  out << '{';
  bool first = true;
  for_each_field(s, [&](const char* name, const auto& v) {
    if (!first) out << ',';
    first = false;
    out << '"' << name << "\":";
    json_value(out, v);
  });
  out << '}';
}

}  // namespace

TraceWriter::TraceWriter(std::ostream& out) : out_(out) {}

TraceWriter::~TraceWriter() = default;

void TraceWriter::line(std::int64_t t, std::string_view event, int key, const Frmzorbin& form,
                       const Controls* before) {
  out_ << "{\"t\":" << t << ",\"event\":\"" << event << '"';
  if (key >= 0) out_ << ",\"key\":" << key;
  out_ << ",\"state\":";
  write_state(out_, form);
  out_ << ",\"controls\":";
  ControlsWriter(out_, form, before).write();
  out_ << "}\n";
}

void TraceWriter::handler(const HandlerRun& run) {
  line(run.t, handler_name(run.event), run.key, run.form, shown_.get());
  if (shown_) {
    *shown_ = static_cast<const Controls&>(run.form);
  } else {
    shown_ = std::make_unique<Controls>(static_cast<const Controls&>(run.form));
  }
}

void TraceWriter::dump(std::int64_t t, const Frmzorbin& form) {
  line(t, "dump", -1, form, nullptr);
}

}  // namespace zorbin
