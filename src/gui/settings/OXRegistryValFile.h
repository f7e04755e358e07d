#pragma once
// A memory file over one binary value of the settings store: opening to read loads the value,
// closing after a write stores the whole content back as bytes.

#include <QByteArray>
#include <QString>

class COXRegistryValFile {
 public:
  enum class EMode {
    kRead,   // the content is the stored value
    kWrite,  // the content starts empty and replaces the value on Close
  };

  // Value `name` of `section`; an empty section is the settings root.
  COXRegistryValFile(QString section, QString name);

  // kRead: false when the value is stored with another type (text or number); a missing
  // value gives an empty file. kWrite never fails.
  bool Open(EMode mode);
  const QByteArray& Content() const { return m_content; }
  void SetContent(QByteArray content) { m_content = std::move(content); }
  // After kWrite, stores the content; false when the settings file cannot be written.
  bool Close();

 private:
  QString m_section;
  QString m_name;
  QByteArray m_content;
  EMode m_mode = EMode::kRead;
  bool m_open = false;
};
