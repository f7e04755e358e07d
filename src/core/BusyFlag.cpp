#include "BusyFlag.h"

CBusyFlag::CGuard::CGuard(CBusyFlag& flag)
    : m_flag(flag.m_busy.test_and_set(std::memory_order_acquire) ? nullptr : &flag) {}

CBusyFlag::CGuard::~CGuard() {
  if (m_flag != nullptr) m_flag->m_busy.clear(std::memory_order_release);
}
