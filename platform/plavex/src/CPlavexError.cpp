#include "CPlavexError.h"

#include <new>

CPlavexError* CPlavexError::Make(long domain, long code, const char* text) {
  CPlavexError* e = new (std::nothrow) CPlavexError(domain, code, false);
  if (!e) return nullptr;
  if (text) {
    try {
      e->m_text = text;
    } catch (...) {
      // The error stands without its text.
    }
  }
  return e;
}

CPlavexError* CPlavexError::OutOfMemory() {
  static CPlavexError s_outOfMemory(kDomainFramework, kPlavexErrNoMemory, true);
  return &s_outOfMemory;
}

CPlavexError::~CPlavexError() {
  for (CPlavexError* w : m_workers) w->Release();
}

void CPlavexError::AddTrail(long source, long line) {
  if (m_shared) return;
  try {
    m_trail.emplace_back(source, line);
  } catch (...) {
    // A location that cannot be recorded is dropped.
  }
}

void CPlavexError::AddWorkerError(CPlavexError* inner) {
  if (!inner || inner == this) return;
  if (m_shared) {
    // The shared error collects nothing; what it would hold is freed.
    inner->Release();
    return;
  }
  try {
    m_workers.push_back(inner);
  } catch (...) {
    inner->Release();
  }
}

void CPlavexError::Release() {
  if (!m_shared) delete this;
}

bool CPlavexError::GetTrail(long index, long* source, long* line) const {
  if (index < 0 || index >= (long)m_trail.size()) return false;
  if (source) *source = m_trail[(size_t)index].first;
  if (line) *line = m_trail[(size_t)index].second;
  return true;
}

const IPlavexError* CPlavexError::GetWorker(long index) const {
  if (index < 0 || index >= (long)m_workers.size()) return nullptr;
  return m_workers[(size_t)index];
}

// Every IPlavexError in this process is a CPlavexError: the framework is the
// only place where errors are made.
static CPlavexError* Impl(IPlavexError* e) { return static_cast<CPlavexError*>(e); }

// Joins a freshly made error into chain: with no chain it is the result,
// otherwise it becomes a worker of the chain.
static IPlavexError* Join(IPlavexError* chain, CPlavexError* made) {
  if (!chain) return made;
  if (made->IsShared() && !Impl(chain)->IsShared()) {
    // Out of memory while collecting: the chain stands as it is.
    return chain;
  }
  Impl(chain)->AddWorkerError(made);
  return chain;
}

static IPlavexError* MakeAt(IPlavexError* chain, long source, long line, long domain, long code,
                            const char* text) {
  CPlavexError* e = CPlavexError::Make(domain, code, text);
  if (!e) e = CPlavexError::OutOfMemory();
  e->AddTrail(source, line);
  return Join(chain, e);
}

IPlavexError* IPlavexError::Add(IPlavexError* chain, long source, long line, long domain,
                                long code) {
  if (domain == 0 && code == 0) return chain;
  return MakeAt(chain, source, line, domain, code, nullptr);
}

IPlavexError* IPlavexError::Add(IPlavexError* chain, long source, long line, const char* text) {
  return MakeAt(chain, source, line, kDomainFramework, 0, text ? text : "");
}

IPlavexError* IPlavexError::Add(IPlavexError* chain, long source, long line, long domain,
                                long code, const char* text) {
  return MakeAt(chain, source, line, domain, code, text ? text : "");
}

IPlavexError* IPlavexError::Add(IPlavexError* chain, long source, long line, IPlavexError* inner) {
  if (!inner) return chain;
  Impl(inner)->AddTrail(source, line);
  if (!chain || chain == inner) return inner;
  Impl(chain)->AddWorkerError(Impl(inner));
  return chain;
}

IPlavexError* IPlavexError::AddWorker(IPlavexError* chain, long source, long line,
                                      IPlavexError* inner) {
  return Add(chain, source, line, inner);
}
