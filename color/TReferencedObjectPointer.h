// A counted holder of an object that keeps a list of the pointers holding it
// (the object's AddReferencedObjectPointer and RemoveReferencedObjectPointer).
// The held object may decide its own lifetime from the holder count; when it
// is destroyed it forgets every registered holder, which then holds null.
#pragma once

template <class T>
class TReferencedObjectPointer {
 public:
  TReferencedObjectPointer() : m_pObject(nullptr) {}
  // Unregisters from the object it holds.
  ~TReferencedObjectPointer() { Release(); }

  T* Get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }

  // Holds object and registers with it, after releasing what was held.
  // Holding the object already held does nothing; null only releases.
  void Attach(T* object) {
    if (object == m_pObject) return;
    Release();
    if (!object) return;
    m_pObject = object;
    object->AddReferencedObjectPointer(this);
  }
  // Unregisters from the held object and holds null. The pointer is cleared
  // first: the object may delete itself while it is told.
  void Release() {
    T* object = m_pObject;
    m_pObject = nullptr;
    if (object) object->RemoveReferencedObjectPointer(this);
  }
  // Called by the held object while it is destroyed: holds null without
  // unregistering.
  void Forget() { m_pObject = nullptr; }

 private:
  T* m_pObject;

  TReferencedObjectPointer(const TReferencedObjectPointer&) = delete;
  TReferencedObjectPointer& operator=(const TReferencedObjectPointer&) = delete;
};
