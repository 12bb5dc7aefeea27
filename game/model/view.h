// Views, view objects and recycle bins: how model objects are presented.
//
// A view (a player's 3D view, the sound view) lists view objects in insertion
// order and updates and renders them in that order; a view object names its
// model object by id. Every view object a view takes is registered once in
// the recycle bin of its view class, which owns and deletes the view objects;
// the views only refer to them. One bin serves every view of a class (the two
// players' 3D views in split screen), so an object in both views is deleted
// once. The bin remembers which views inserted into it (a view and its bin
// forget each other when either goes), so removeObject can empty the object's
// entries in all of them before deleting it once. Walks read each entry
// afresh: an entry emptied during a walk is skipped with
// "object not found (object_id=%d)\n".
#pragma once

#include <algorithm>
#include <vector>

#include "engine/base/device_table.h"

template <typename V>
class CView;
template <typename V>
class CRecycleBin;

template <typename V>
class CViewObject {
 public:
  CViewObject() {}
  CViewObject(int modelObject, int description) : descriptionId(description), modelObjectId(modelObject) {}
  virtual ~CViewObject() = default;
  virtual void render(V* view) = 0;
  virtual void update(V* view, float dt) = 0;
  virtual void modelObjectRemoved(V* view) = 0;

  int textureId;
  int descriptionId;
  int modelObjectId;  // -1: the model object is gone
};

template <typename V>
class CRecycleBin {
 public:
  CRecycleBin() = default;
  ~CRecycleBin() {
    for (CView<V>* v : _views) v->forgetBin(this);
    _views.clear();
    for (CViewObject<V>* o : _objects) delete o;
    x_printf("CRecyclBin Destructor\n");
    _objects.clear();
    _objects.shrink_to_fit();
  }
  CRecycleBin(const CRecycleBin&) = delete;
  CRecycleBin& operator=(const CRecycleBin&) = delete;

  // Registers the object once.
  void insertObject(CViewObject<V>* obj) {
    if (holds(obj)) return;
    grow(_objects);
    _objects.push_back(obj);
  }
  bool holds(CViewObject<V>* obj) const { return std::find(_objects.begin(), _objects.end(), obj) != _objects.end(); }

  std::vector<CViewObject<V>*> _objects;

 private:
  friend class CView<V>;
  template <typename T>
  static void grow(std::vector<T>& list) {
    if (list.size() == list.capacity()) list.reserve(list.capacity() == 0 ? 1 : 2 * list.capacity());
  }
  void rememberView(CView<V>* v) {
    if (std::find(_views.begin(), _views.end(), v) == _views.end()) _views.push_back(v);
  }
  void forgetView(CView<V>* v) { _views.erase(std::remove(_views.begin(), _views.end(), v), _views.end()); }
  // Takes the object out of every view that inserted here, then out of the bin, and deletes it.
  void destroy(CViewObject<V>* obj) {
    for (CView<V>* v : _views) v->emptyEntriesOf(obj);
    _objects.erase(std::remove(_objects.begin(), _objects.end(), obj), _objects.end());
    delete obj;
  }

  std::vector<CView<V>*> _views;  // not owned
};

template <typename V>
class CView {
 public:
  CView() = default;
  virtual void render() {
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      if (CViewObject<V>* o = entry(i)) o->render(static_cast<V*>(this));
    }
  }
  virtual void update(float dt) {
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      if (CViewObject<V>* o = entry(i)) o->update(static_cast<V*>(this), dt);
    }
  }
  virtual CRecycleBin<V>* getRecycleBin() = 0;
  // Frees the list only; the bin owns the view objects.
  virtual ~CView() {
    if (_bin != nullptr) _bin->forgetView(this);
  }
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;

  // Appends, registers in the class's bin and returns the object's index here.
  int insertObject(CViewObject<V>* obj) { return insertObjectAt(obj, _objects.size()); }
  // The same at `index` (at most the list's length), so that it draws before the objects from there on.
  int insertObjectAt(CViewObject<V>* obj, std::size_t index) {
    CRecycleBin<V>::grow(_objects);
    if (index > _objects.size()) index = _objects.size();
    _objects.insert(_objects.begin() + static_cast<std::ptrdiff_t>(index), obj);
    CRecycleBin<V>* bin = getRecycleBin();
    if (bin != nullptr) {
      if (_bin != bin) {
        if (_bin != nullptr) _bin->forgetView(this);
        _bin = bin;
        bin->rememberView(this);
      }
      bin->insertObject(obj);
    }
    return static_cast<int>(index);
  }

  // Empties the object's entries in every view of its bin and deletes it once;
  // an object that is not in the bin is only emptied here.
  void removeObject(CViewObject<V>* obj) {
    if (obj == nullptr) return;
    if (_bin != nullptr && _bin->holds(obj)) {
      _bin->destroy(obj);
    } else {
      emptyEntriesOf(obj);
    }
  }

  std::vector<CViewObject<V>*> _objects;
  int _cameraID;
  unsigned int deleteObjectFlag;

 private:
  friend class CRecycleBin<V>;
  CViewObject<V>* entry(std::size_t i) {
    CViewObject<V>* o = _objects[i];
    if (o == nullptr) x_printf("object not found (object_id=%d)\n", static_cast<int>(i));
    return o;
  }
  void emptyEntriesOf(CViewObject<V>* obj) {
    std::replace(_objects.begin(), _objects.end(), obj, static_cast<CViewObject<V>*>(nullptr));
  }
  void forgetBin(CRecycleBin<V>* bin) {
    if (_bin == bin) _bin = nullptr;
  }

  CRecycleBin<V>* _bin = nullptr;  // the bin this view registered its objects in
};
