// The error chain behind IPlavexError.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "plavex/PlavexError.h"

class CPlavexError final : public IPlavexError {
 public:
  // A new error; null when memory runs out (callers then use the shared
  // out-of-memory error).
  static CPlavexError* Make(long domain, long code, const char* text);
  // The error handed out when no other can be made. Its Release does nothing
  // and it collects no trail or workers.
  static CPlavexError* OutOfMemory();

  void AddTrail(long source, long line);
  void AddWorkerError(CPlavexError* inner);
  bool IsShared() const { return m_shared; }

  void Release() override;
  long GetCode() const override { return m_code; }
  long GetDomain() const override { return m_domain; }
  const char* GetText() const override { return m_text.c_str(); }
  long GetTrailCount() const override { return (long)m_trail.size(); }
  bool GetTrail(long index, long* source, long* line) const override;
  long GetWorkerCount() const override { return (long)m_workers.size(); }
  const IPlavexError* GetWorker(long index) const override;

 private:
  CPlavexError(long domain, long code, bool shared) : m_domain(domain), m_code(code), m_shared(shared) {}
  ~CPlavexError() override;

  long m_domain;
  long m_code;
  bool m_shared;
  std::string m_text;
  std::vector<std::pair<long, long>> m_trail;
  std::vector<CPlavexError*> m_workers;
};
