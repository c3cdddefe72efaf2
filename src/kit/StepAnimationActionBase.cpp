/*
 * Supplies the timing, step counting and pattern splitting that the step animations share.
 * OnEnable starts a chain of delayed DoStep calls, and each override keeps it going by calling
 * ScheduleNext itself.
 */
#include "kit/StepAnimationActionBase.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void StepAnimationActionBase::Reflect(engine::TypeBuilder<StepAnimationActionBase>& t) {
  t.Field("stepTime", &StepAnimationActionBase::stepTime).Field("stepIndex", &StepAnimationActionBase::stepIndex);
  // The name matches the string ScheduleNext passes to Invoke, and the call is virtual, so the
  // derived class's step runs.
  t.Operation("DoStep", [](StepAnimationActionBase& s) { s.DoStep(); });
}

void StepAnimationActionBase::OnEnable() { ScheduleNext(); }

// The pending step is cancelled before Restore.
void StepAnimationActionBase::OnDisable() {
  CancelInvoke();
  Restore();
}

// Returns the current index and moves on by one; wrapping waits for the next call. With a count of
// 3 it yields 0, 1, 2, leaves stepIndex at 3, then starts at 0 again. Negative values also restart
// at 0.
int StepAnimationActionBase::TakeStepIndex(size_t count) {
  if (stepIndex < 0 || static_cast<size_t>(stepIndex) >= count) stepIndex = 0;
  return stepIndex++;
}

std::vector<std::vector<std::string>> StepAnimationActionBase::SplitPattern(
    const engine::Component& who, const std::shared_ptr<engine::TextAsset>& config, size_t minValues, bool& ok) {
  std::vector<std::vector<std::string>> lines;
  ok = false;
  if (!config) {
    engine::Log::Error(Who(who) + ": field 'config': no pattern text asset");
    return lines;
  }
  const std::string& text = config->text();
  size_t start = 0;
  int lineNumber = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Empty lines count here, so the reported number matches the text file, not the step number.
    ++lineNumber;
    // A file saved with CR LF line ends reads the same as one with LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      std::vector<std::string> values;
      size_t p = 0;
      while (true) {
        const size_t q = line.find(' ', p);
        // Every single space separates, so "1  0" with two spaces gives three tokens, the middle
        // one empty.
        values.emplace_back(line.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
        if (q == std::string_view::npos) break;
        p = q + 1;
      }
      // Only too few values are an error; extra ones are kept in the row.
      if (values.size() < minValues) {
        engine::Log::Error(Who(who) + ": field 'config': '" + config->path() + "' line " + std::to_string(lineNumber) +
                           " has " + std::to_string(values.size()) + " values for " + std::to_string(minValues) +
                           " objects");
        lines.clear();
        return lines;
      }
      lines.push_back(std::move(values));
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  ok = true;
  return lines;
}

}  // namespace Raziroradu::Modules::Core
