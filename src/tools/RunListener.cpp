#include "RunListener.h"

#include "core/StringTable.h"

const std::string& CRunOutput::Readout(const std::string& name, const std::string& fallback) const {
  for (const CReadout& readout : readouts) {
    if (readout.name == name) return readout.text;
  }
  return fallback;
}

void CRecordingListener::OnReadout(const std::string& name, const std::string& text,
                                   EReadoutColor color) {
  for (CReadout& readout : m_output.readouts) {
    if (readout.name == name) {
      readout.text = text;
      readout.color = color;
      return;
    }
  }
  m_output.readouts.push_back({name, text, color});
}

void CRecordingListener::OnRow(const std::vector<std::string>& cells) {
  m_output.rows.push_back(cells);
  if (m_output.rows.size() > kMaxListRows) {
    m_output.rows.pop_front();
    ++m_output.rowsDropped;
  }
}

void CRecordingListener::OnSecondListRow(const std::vector<std::string>& cells) {
  m_output.secondListRows.push_back(cells);
  if (m_output.secondListRows.size() > kMaxListRows) {
    m_output.secondListRows.pop_front();
    ++m_output.secondListRowsDropped;
  }
}

void AppendLeftOutRows(std::string& report, const CRunOutput& output, bool printedAbove) {
  const uint64_t leftOut = output.rowsDropped + output.secondListRowsDropped;
  if (leftOut == 0) return;
  if (!report.empty() && !report.ends_with("\r\n")) report += "\r\n";
  // After an empty line, so that a reader of the list's rows stops before it.
  report += "\r\n" +
            FormatMessageText(UiText(printedAbove ? "report.rowsPrintedAbove" : "report.rowsLeftOut"),
                              std::vector<std::string>{std::to_string(leftOut),
                                                       std::to_string(kMaxListRows)}) +
            "\r\n";
}
