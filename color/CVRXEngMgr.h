// The process-wide cache of configured engine settings objects, keyed by
// source and destination profile paths and bits in and out. Equal requests
// share one object; an object nobody holds any more stays idle for reuse, up
// to the idle limit, after which the oldest idle ones are destroyed or
// recycled for a new key. The cache is the manager of its objects and so
// learns of every change of their holder counts.
//
// Entries made or remade by a request go to the front of the entry list;
// parked entries go to the front of the idle queue, eviction and recycling
// take the back.
#pragma once
#include <deque>
#include <list>

#include "color/CPlavexFilterVRXEngine.h"
#include "color/TReferencedObjectPointer.h"
#include "plavex/Plavex.h"

class CVRXEngMgr : public CPlavexFilterVRXEngine::IMgr {
 public:
  typedef TReferencedObjectPointer<CPlavexFilterVRXEngine> Holder;

  enum : long { kErrorSource = PLAVEX_FOURCC('C', 'E', 'M', 'g') };

  // The cache key.
  class CVRXCriteria {
   public:
    enum { kMaxPath = 260 };
    CVRXCriteria();
    // Paths longer than kMaxPath - 1 characters are cut there.
    CVRXCriteria(const char* source, const char* destination, long bitsIn, long bitsOut);
    // Equal bits and byte-equal paths (case-sensitive, not expanded).
    bool operator==(const CVRXCriteria& other) const;

    // A new settings object in holder (which is registered with it).
    IPlavexError* CreateEngine(Holder* holder) const;
    // Configures the object in holder for this key: profiles (the proof
    // path is the destination without a leading "%_" of its file name), bits,
    // proof mode on, intent 0, auto-delete threshold 1.
    IPlavexError* ConfigureEngine(Holder* holder) const;

    char source[kMaxPath];
    char destination[kMaxPath];
    long bitsIn;
    long bitsOut;
  };

  // Becomes the process-wide instance; the argument is not used.
  explicit CVRXEngMgr(long unused);
  // Clears the process-wide instance and destroys every entry's object.
  ~CVRXEngMgr();
  static CVRXEngMgr* GetInstance();

  // Puts a configured settings object for the key into holder.
  IPlavexError* GetEngine(const PlavexFile& source, const PlavexFile& destination, long bitsIn, long bitsOut,
                          Holder* holder);
  void OnReferenceChanged(CPlavexFilterVRXEngine* engine, long holderCount) override;

  // Stores the limit and destroys idle entries from the oldest while the
  // idle queue holds at least limit of them.
  void SetIdleLimit(long limit);
  long GetIdleLimit() const { return m_nIdleLimit; }
  long GetEntryCount() const { return static_cast<long>(m_listEntries.size()); }
  long GetIdleCount() const { return static_cast<long>(m_dequeIdle.size()); }

 private:
  struct Entry {
    CVRXCriteria* criteria;  // owned
    Holder* holder;          // owned; holds the entry's object
    bool idle;
  };
  typedef std::list<Entry> EntryList;
  typedef EntryList::iterator Position;

  IPlavexError* AcquireEngine(const CVRXCriteria& key, Holder* holder);
  void ParkEntry(Position position);
  // Destroys the entry's object, criteria record and holder and unlinks it;
  // false for the end position.
  bool EraseEntry(Position position);

  EntryList m_listEntries;
  std::deque<Position> m_dequeIdle;
  long m_nIdleLimit;

  static CVRXEngMgr* s_pInstance;

  CVRXEngMgr(const CVRXEngMgr&) = delete;
  CVRXEngMgr& operator=(const CVRXEngMgr&) = delete;
};
