#pragma once
// "One run of this tool at a time" across the whole process: each tool keeps one flag, and
// a run that cannot take it ends at once.

#include <atomic>

class CBusyFlag {
 public:
  // Holds the flag for its lifetime when it could take it.
  class CGuard {
   public:
    explicit CGuard(CBusyFlag& flag);
    ~CGuard();
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;
    // False when another run held the flag already.
    explicit operator bool() const { return m_flag != nullptr; }

   private:
    CBusyFlag* m_flag;
  };

 private:
  std::atomic_flag m_busy;
};
