/*
 * Writes the trace as JSON, one line per handler or dump. begin_line puts down the time, the event
 * and the whole state record, then opens the controls object; the caller fills that in and
 * end_line closes it and sends the line out. The first handler line lists every control and
 * remember keeps their values. Each later one lists only what differs from the kept values and
 * updates them as it prints, whereas a dump lists everything and leaves them alone.
 */
#include "sim/trace.h"

#include <algorithm>
#include <ostream>
#include <type_traits>

namespace zorbin {
namespace {

void put_json_string(LineBuffer& out, std::string_view s) {
  out.put('"');
  for (char c : s) {
    switch (c) {
      case '"':
        out.put("\\\"");
        break;
      case '\\':
        out.put("\\\\");
        break;
      case '\n':
        out.put("\\n");
        break;
      case '\t':
        out.put("\\t");
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out.put("\\u00");
          out.put(kHex[(c >> 4) & 0xF]);
          out.put(kHex[c & 0xF]);
        } else {
          out.put(c);
        }
    }
  }
  out.put('"');
}

// "name": or "name(index)": as a key of the controls object.
std::string control_key(std::string_view family, int index) {
  // A negative index means the control is not part of an array: ("Imgtaso", 12) gives
  // "Imgtaso(12)": and ("Imgtaso", -1) gives "Imgtaso":.
  std::string name(family);
  if (index >= 0) {
    name += '(';
    name += std::to_string(index);
    name += ')';
  }
  LineBuffer key;
  put_json_string(key, name);
  key.put(':');
  return {key.data(), key.size()};
}

// Starts a property of a control's entry: the first without a comma.
void property(LineBuffer& out, bool& any, std::string_view key) {
  if (any) out.put(',');
  any = true;
  out.put(key);
}

// Found by position, so the order must be the one in which for_each_timer visits the timers. The
// same goes for kSwitchKeys and for_each_switch.
constexpr std::array<std::string_view, 5> kTimerKeys = {R"("Tmr1":)", R"("Tmr2":)", R"("Tmr3":)",
                                                        R"("Tmr4":)", R"("Tmr5":)"};
constexpr std::array<std::string_view, 5> kSwitchKeys = {
    R"("Pic1":)", R"("mnufile":)", R"("mnustart":)", R"("mnustop":)", R"("mnuexit":)"};

template <class C>
std::array<const Switch*, 5> switches_of(const C& form) {
  // The pointers lead into the form and last as long as it does. Nothing checks k, so
  // for_each_switch may visit five switches at most.
  std::array<const Switch*, 5> out{};
  std::size_t k = 0;
  for_each_switch(form, [&](std::string_view, const Switch& s) { out[k++] = &s; });
  return out;
}

}  // namespace

TraceWriter::TraceWriter(std::ostream& out) : out_(out) {
  // A default record is enough, as only the field names and array sizes are read from it.
  const GameState record;
  for_each_field(record, [&](const char* name, const auto& v) {
    field_keys_.push_back('"' + std::string(name) + "\":");
    std::size_t values = 1;
    if constexpr (!std::is_arithmetic_v<std::remove_cvref_t<decltype(v)>>) values = v.size();
    // The key, a comma or a bracket around each value, the values.
    state_chars_ += field_keys_.back().size() + 2 + values * (LineBuffer::kNumberChars + 1);
  });
  // The braces around the record.
  state_chars_ += 2;
}

TraceWriter::~TraceWriter() = default;

void TraceWriter::begin_line(std::int64_t t, std::string_view event, int key,
                             const Frmzorbin& form) {
  // Only the length is reset, so the buffer keeps its memory from line to line.
  line_.clear();
  line_.put(R"({"t":)");
  line_.number(t);
  line_.put(R"(,"event":")");
  line_.put(event);
  line_.put('"');
  // A negative key means the event has none, as for a dump.
  if (key >= 0) {
    line_.put(R"(,"key":)");
    line_.number(key);
  }
  line_.put(R"(,"state":)");
  // Room for the whole record first: the appends that follow are unchecked.
  line_.room(state_chars_);
  line_.put_unchecked('{');
  std::size_t field = 0;
  for_each_field(static_cast<const GameState&>(form), [&](const char*, const auto& v) {
    if (field) line_.put_unchecked(',');
    // Keys are matched by position, which works because the constructor collected them with the
    // same for_each_field.
    line_.put_unchecked(field_keys_[field++]);
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_arithmetic_v<V>) {
      line_.number_unchecked(static_cast<long long>(v));  // rnd, too, holds a whole number
    } else {
      line_.put_unchecked('[');
      for (std::size_t k = 0; k < v.size(); ++k) {
        if (k) line_.put_unchecked(',');
        line_.number_unchecked(static_cast<long long>(v[k]));
      }
      line_.put_unchecked(']');
    }
  });
  line_.put_unchecked('}');
  line_.put(R"(,"controls":{)");
}

void TraceWriter::end_line() {
  // The first brace closes the controls object, the second the line's own.
  line_.put("}}\n");
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void TraceWriter::control(bool& any, std::string_view key) {
  if (any) line_.put(',');
  any = true;
  line_.put(key);
  line_.put('{');
}

// The first line's controls are where the lines after it start from.
void TraceWriter::remember(const Frmzorbin& form) {
  remembered_ = true;
  for_each_image(form, [&](std::string_view family, int index, const Image& im) {
    // Later lines read the controls through these pointers, so the form must stay where it is for
    // as long as the writer is used.
    images_.push_back({&im, control_key(family, index), im.Left, im.Top, im.Visible});
  });
  for_each_label(form, [&](std::string_view name, const Label& l) {
    labels_.push_back({&l, control_key(name, -1), l.Caption.get(), l.Visible});
  });
  std::size_t k = 0;
  for_each_timer(form, [&](std::string_view, const Timer& t) {
    timers_[k++] = {t.Enabled(), t.Interval()};
  });
  const auto sw = switches_of(form);
  for (std::size_t n = 0; n < sw.size(); ++n) switches_[n] = sw[n]->Enabled;
  // Images and labels share one numbering, images first: with 40 images, label 2 is number 42.
  // Both lists must be complete by now, and the sort is what lets changed_controls search by
  // address.
  for (std::uint32_t n = 0; n < images_.size(); ++n) by_address_.emplace_back(images_[n].image, n);
  for (std::uint32_t n = 0; n < labels_.size(); ++n)
    by_address_.emplace_back(labels_[n].label, static_cast<std::uint32_t>(images_.size()) + n);
  std::sort(by_address_.begin(), by_address_.end());
}

void TraceWriter::all_controls(const Frmzorbin& form) {
  bool any = false;
  for_each_image(form, [&](std::string_view family, int index, const Image& im) {
    control(any, control_key(family, index));
    line_.put(R"("Left":)");
    line_.number(im.Left);
    line_.put(R"(,"Top":)");
    line_.number(im.Top);
    line_.put(R"(,"Visible":)");
    line_.boolean(im.Visible);
    line_.put('}');
  });
  for_each_label(form, [&](std::string_view name, const Label& l) {
    control(any, control_key(name, -1));
    line_.put(R"("Caption":)");
    put_json_string(line_, l.Caption.get());
    line_.put(R"(,"Visible":)");
    line_.boolean(l.Visible);
    line_.put('}');
  });
  std::size_t k = 0;
  for_each_timer(form, [&](std::string_view, const Timer& t) {
    control(any, kTimerKeys[k++]);
    line_.put(R"("Enabled":)");
    line_.boolean(t.Enabled());
    line_.put(R"(,"Interval":)");
    line_.number(t.Interval());
    line_.put('}');
  });
  const auto sw = switches_of(form);
  for (std::size_t n = 0; n < sw.size(); ++n) {
    control(any, kSwitchKeys[n]);
    line_.put(R"("Enabled":)");
    line_.boolean(sw[n]->Enabled);
    line_.put('}');
  }
}

void TraceWriter::changed_controls(const Frmzorbin& form, const ChangeList* changes) {
  // The images and labels to look at, in the order the lines list them:
  // those on the change list, or without one all of them.
  touched_.clear();
  if (changes) {
    const auto index_of = [&](const void* control) {
      // Pairs compare by address and then by number, so a search with number 0 lands on the
      // control's own entry. The result is used unchecked: a control on the change list must be
      // one that remember saw.
      return std::lower_bound(by_address_.begin(), by_address_.end(),
                              std::pair<const void*, std::uint32_t>(control, 0))
          ->second;
    };
    for (const auto& was : changes->images) touched_.push_back(index_of(was.image));
    for (const auto& was : changes->labels) touched_.push_back(index_of(was.label));
    // The change list has its own order and may name a control more than once. Sorting by number
    // brings back the order of the first line and puts duplicates side by side, where unique can
    // drop them.
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
  } else {
    const auto n = static_cast<std::uint32_t>(images_.size() + labels_.size());
    for (std::uint32_t k = 0; k < n; ++k) touched_.push_back(k);
  }

  // What differs from what the last line showed: a property written and
  // written back since shows nothing.
  bool any = false;
  for (const std::uint32_t k : touched_) {
    if (k < images_.size()) {
      ShownImage& s = images_[k];
      const Image& im = *s.image;
      const bool left = im.Left != s.left, top = im.Top != s.top, visible = im.Visible != s.visible;
      // Comes before the entry is started, so an unchanged control leaves no empty object in the
      // line.
      if (!left && !top && !visible) continue;
      control(any, s.key);
      bool prop = false;
      if (left) {
        property(line_, prop, R"("Left":)");
        // Stores the new value and prints it in one step, so the next line compares against what
        // this one showed.
        line_.number(s.left = im.Left);
      }
      if (top) {
        property(line_, prop, R"("Top":)");
        line_.number(s.top = im.Top);
      }
      if (visible) {
        property(line_, prop, R"("Visible":)");
        line_.boolean(s.visible = im.Visible);
      }
      line_.put('}');
    } else {
      ShownLabel& s = labels_[k - images_.size()];
      const Label& l = *s.label;
      const bool caption = l.Caption.get() != s.caption, visible = l.Visible != s.visible;
      if (!caption && !visible) continue;
      control(any, s.key);
      bool prop = false;
      if (caption) {
        property(line_, prop, R"("Caption":)");
        s.caption = l.Caption.get();
        put_json_string(line_, s.caption);
      }
      if (visible) {
        property(line_, prop, R"("Visible":)");
        line_.boolean(s.visible = l.Visible);
      }
      line_.put('}');
    }
  }

  // The timers and switches are few: each is looked at on every line.
  std::size_t k = 0;
  for_each_timer(form, [&](std::string_view, const Timer& t) {
    ShownTimer& s = timers_[k];
    // The key is taken and k moved on before the early return below; otherwise an unchanged timer
    // would shift the ones after it.
    const std::string_view key = kTimerKeys[k++];
    const bool enabled = t.Enabled() != s.enabled, interval = t.Interval() != s.interval;
    if (!enabled && !interval) return;
    control(any, key);
    bool prop = false;
    if (enabled) {
      property(line_, prop, R"("Enabled":)");
      line_.boolean(s.enabled = t.Enabled());
    }
    if (interval) {
      property(line_, prop, R"("Interval":)");
      line_.number(s.interval = t.Interval());
    }
    line_.put('}');
  });
  const auto sw = switches_of(form);
  for (std::size_t n = 0; n < sw.size(); ++n) {
    if (sw[n]->Enabled == switches_[n]) continue;
    control(any, kSwitchKeys[n]);
    line_.put(R"("Enabled":)");
    line_.boolean(switches_[n] = sw[n]->Enabled);
    line_.put('}');
  }
}

void TraceWriter::handler(const HandlerRun& run) {
  begin_line(run.t, handler_name(run.event), run.key, run.form);
  if (remembered_) {
    changed_controls(run.form, run.changes);
  } else {
    all_controls(run.form);
    // Must follow the full listing, since from here on only differences from these values are
    // printed.
    remember(run.form);
  }
  end_line();
}

void TraceWriter::dump(std::int64_t t, const Frmzorbin& form) {
  // Without a call to remember, the next handler line still shows its changes against the last
  // handler line, not against this dump.
  begin_line(t, "dump", -1, form);
  all_controls(form);
  end_line();
}

}  // namespace zorbin
