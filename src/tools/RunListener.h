#pragma once
// How a run reports while it goes: the page puts each piece into its widgets, the command
// line prints it or keeps it for the report, tests record it. Every text is made by the run.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Colours of a read-out; kDefault is white on black.
enum class EReadoutColor { kDefault, kYellow, kGreen, kRed };

class IRunListener {
 public:
  virtual ~IRunListener() = default;
  // A new row of the result list, every column's text.
  virtual void OnRow(const std::vector<std::string>& cells) = 0;
  // A new row of the second result list, of a tool that declares one (SecondListColumns).
  virtual void OnSecondListRow(const std::vector<std::string>& cells) = 0;
  // Empties the result list (a poll that replaces the previous one's rows).
  virtual void OnClearList() = 0;
  // Text to append to the result text, as it arrives (CR LF line ends).
  virtual void OnText(const std::string& text) = 0;
  // The read-out `name` now shows `text` in `color`.
  virtual void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) = 0;
  // A status line (replaces the previous one).
  virtual void OnStatus(const std::string& text) = 0;
  // A message for the user that does not end the run (a run's end is its result).
  virtual void OnMessage(const std::string& text) = 0;
  // A yes/no question before something costly (a scan of a huge range); true to go on. The
  // page asks the user; the command line answers yes only with --force.
  virtual bool OnQuestion(const std::string& text) = 0;
};

struct CReadout {
  std::string name;
  std::string text;
  EReadoutColor color = EReadoutColor::kDefault;
};

// A result list keeps at most this many rows, the latest: an endless ping or a scan cannot
// take all memory. A scan of more ask first, so a scan's report holds all its rows.
inline constexpr size_t kMaxListRows = 65536;

// Everything a run reported, as the report and the command line need it.
struct CRunOutput {
  std::deque<std::vector<std::string>> rows;  // the latest kMaxListRows
  uint64_t rowsDropped = 0;                   // earlier rows no longer kept
  std::deque<std::vector<std::string>> secondListRows;  // the latest kMaxListRows
  uint64_t secondListRowsDropped = 0;
  std::string text;
  std::vector<CReadout> readouts;  // in the order first reported
  std::string status;
  std::vector<std::string> messages;

  // The text of read-out `name`, or `fallback` when it was never reported.
  const std::string& Readout(const std::string& name, const std::string& fallback) const;
  bool HasOutput() const { return !rows.empty() || !secondListRows.empty() || !text.empty(); }
};

// Ends `report` with a line saying how many rows its lists left out, when they left any out;
// `printedAbove`: the command line printed those rows before the report.
void AppendLeftOutRows(std::string& report, const CRunOutput& output, bool printedAbove);

// Keeps what a run reports in a CRunOutput.
class CRecordingListener : public IRunListener {
 public:
  void OnRow(const std::vector<std::string>& cells) override;
  void OnSecondListRow(const std::vector<std::string>& cells) override;
  void OnClearList() override {
    m_output.rows.clear();
    m_output.rowsDropped = 0;
  }
  void OnText(const std::string& text) override { m_output.text += text; }
  void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) override;
  void OnStatus(const std::string& text) override { m_output.status = text; }
  void OnMessage(const std::string& text) override { m_output.messages.push_back(text); }
  // Keeps the question among the messages and answers `answer` (no, unless told otherwise).
  bool OnQuestion(const std::string& text) override {
    m_output.messages.push_back(text);
    return m_answer;
  }
  void SetAnswer(bool answer) { m_answer = answer; }

  const CRunOutput& Output() const { return m_output; }
  CRunOutput& Output() { return m_output; }

 private:
  CRunOutput m_output;
  bool m_answer = false;
};
