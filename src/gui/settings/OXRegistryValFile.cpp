#include "OXRegistryValFile.h"

#include <utility>

#include "ProfileStore.h"

COXRegistryValFile::COXRegistryValFile(QString section, QString name)
    : m_section(std::move(section)), m_name(std::move(name)) {}

bool COXRegistryValFile::Open(EMode mode) {
  m_mode = mode;
  m_content.clear();
  m_open = mode == EMode::kWrite || ReadProfileValue(m_section, m_name, m_content) ||
           !ProfileValueExists(m_section, m_name);
  if (!m_open) m_content.clear();
  return m_open;
}

bool COXRegistryValFile::Close() {
  const bool store = m_open && m_mode == EMode::kWrite;
  m_open = false;
  return !store || WriteProfileValue(m_section, m_name, m_content);
}
