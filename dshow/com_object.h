#pragma once

// What every COM object of the module does alike: count its references, and answer QueryInterface from a table of the
// interfaces it has.

#include <unknwn.h>

#include <atomic>
#include <initializer_list>
#include <span>

namespace orvex::dshow {

/// A COM object's count of references; it starts at one, the reference of whoever made the object.
class RefCount {
 public:
  ULONG Add() { return ++count_; }
  /// The references left: with none, the owner deletes itself.
  ULONG Drop() { return --count_; }

 private:
  std::atomic<ULONG> count_ = 1;
};

/// One interface of an object: its id, and the object as that interface.
struct InterfaceEntry {
  const IID* id;
  void* face;
};

template <typename Interface, typename Object>
InterfaceEntry EntryOf(const IID& id, Object* object) {
  return {&id, static_cast<Interface*>(object)};
}

/// QueryInterface over tables of entries: the first entry of `id`, with a reference taken on `self`, which is the
/// object's identity; E_NOINTERFACE when no table has it.
inline HRESULT AnswerQuery(IUnknown& self, REFIID id, void** object,
                           std::initializer_list<std::span<const InterfaceEntry>> tables) {
  if (!object) return E_POINTER;
  for (std::span<const InterfaceEntry> table : tables)
    for (const InterfaceEntry& entry : table)
      if (*entry.id == id) {
        *object = entry.face;
        self.AddRef();
        return S_OK;
      }
  *object = nullptr;
  return E_NOINTERFACE;
}

/// An object of one interface that lives as long as it has references. `Object` derives from it, and befriends it if
/// its destructor is private.
template <typename Object, typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    const InterfaceEntry entries[] = {EntryOf<Interface>(IID_IUnknown, this),
                                      EntryOf<Interface>(__uuidof(Interface), this)};
    return AnswerQuery(*this, id, object, {entries});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return references_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = references_.Drop();
    if (!left) delete static_cast<Object*>(this);
    return left;
  }

 protected:
  ~ComObject() = default;

 private:
  RefCount references_;
};

}  // namespace orvex::dshow
