// The trace of zorbin-sim: one JSON line for every handler that runs, with
// the whole state record and the control properties the handler changed.
#pragma once

#include <iosfwd>
#include <memory>

#include "session/session.h"

namespace zorbin {

// Where a script's run reports: every handler that ran, and `dump` lines.
class Trace {
 public:
  virtual ~Trace() = default;
  virtual void handler(const HandlerRun& run) = 0;
  virtual void dump(std::int64_t t, const Frmzorbin& form) = 0;
};

class TraceWriter final : public Trace {
 public:
  explicit TraceWriter(std::ostream& out);
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // The line of a handler that ran: every control for Load, otherwise the
  // properties that differ from the last line's.
  void handler(const HandlerRun& run) override;
  // A dump line: the state and every control as they stand.
  void dump(std::int64_t t, const Frmzorbin& form) override;

 private:
  void line(std::int64_t t, std::string_view event, int key, const Frmzorbin& form,
            const Controls* before);

  std::ostream& out_;
  // The controls as the last handler left them: nothing but a handler
  // changes a control, so this is how they stood before the next one.
  std::unique_ptr<Controls> shown_;
};

}  // namespace zorbin
