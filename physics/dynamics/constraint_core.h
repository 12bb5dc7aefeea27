// The constraint core: the `ph_` effector chain every core constraint belongs
// to, the growable arrays it keeps its lists in, and ph_Local_Constraint_System,
// which holds constraints and solves them one step at a time.
//
// A core constraint registers with its system when constructed and leaves it
// when destroyed; the system deletes those it still holds when it goes. Each
// step (`apply_effector_PSI`) the system gives every constraint its slice of
// one scratch buffer (byte offsets, 16-byte aligned when the constraints' sizes
// are), runs one set-up-and-solve pass and then four solve passes over all
// constraints in order (Gauss-Seidel), the last softened by 0.8; nothing is
// kept between steps but the lists. Single-threaded, inside the physics step.
// Arrays allocate with the global array operator new and report a failed
// allocation by returning false (the step is then skipped).
#pragma once

#include <cstdint>

#include "physics/dynamics/rigid_body_core.h"

namespace Phys {

// The step description a solver passes down (five 32-bit fields).
struct ph_PSI_Info {
  uint32_t m_reserved = 0;
  float m_delta_time = 0.0f;      // s
  float m_inv_delta_time = 0.0f;  // 1/s
  float m_time_start = 0.0f;      // s
  float m_time_end = 0.0f;        // s
};

// Passed on by the core, never read by it.
struct ph_Environment;
struct ph_Local_Constraint_System_BP {};

// Header of the core's growable arrays: capacity and count (16 bits each) and
// the element block. Elements are plain values moved by byte copies.
class ph_Array_Base {
 public:
  ph_Array_Base() = default;
  ~ph_Array_Base() { release(); }
  ph_Array_Base(const ph_Array_Base&) = delete;
  ph_Array_Base& operator=(const ph_Array_Base&) = delete;

  // Doubles the capacity (0 becomes 2, at most 65535), keeping the elements;
  // false, array unchanged, when it is full or the allocation fails.
  bool grow_mem(int element_size);
  void release();

  uint16_t m_memsize = 0;   // capacity, elements
  uint16_t m_n_elems = 0;   // count
  void* m_elems = nullptr;  // owned block of m_memsize elements
};

template <typename T>
class ph_Array : public ph_Array_Base {
 public:
  int length() const { return m_n_elems; }
  T* data() { return static_cast<T*>(m_elems); }
  T& operator[](int i) { return data()[i]; }
  T operator[](int i) const { return static_cast<const T*>(m_elems)[i]; }

  bool add_element(T value) {
    if (m_n_elems == m_memsize && !grow_mem(sizeof(T))) return false;
    data()[m_n_elems++] = value;
    return true;
  }
  // Removes element i, moving the later ones down one place.
  void remove_element_keep_order(int i) {
    for (int k = i + 1; k < m_n_elems; ++k) data()[k - 1] = data()[k];
    --m_n_elems;
  }
  // Index of value searching from the end, or -1.
  int index_of_from_end(T value) const {
    for (int i = m_n_elems - 1; i >= 0; --i)
      if ((*this)[i] == value) return i;
    return -1;
  }
  // Sets the count to n, new elements 0; false when the capacity cannot reach n.
  bool set_length(int n) {
    if (n < 0) return false;
    while (n > m_memsize)
      if (!grow_mem(sizeof(T))) return false;
    for (int i = m_n_elems; i < n; ++i) data()[i] = T{};
    m_n_elems = static_cast<uint16_t>(n);
    return true;
  }
};

class ph_Memory_Managed_Virtual_Class {
 public:
  virtual ~ph_Memory_Managed_Virtual_Class() = default;
};

class ph_Object : public ph_Memory_Managed_Virtual_Class {};

class ph_Effector : public ph_Object {
 public:
  enum ph_effector_priority : int32_t { PH_EFFECTOR_PRIORITY_DEFAULT = 256 };

  explicit ph_Effector(ph_Environment* env) : m_environment(env) {}
  ph_Effector(const ph_Effector&) = delete;
  ph_Effector& operator=(const ph_Effector&) = delete;

  virtual void entity_deletion_event(ph_Entity* entity) = 0;
  virtual int get_effector_priority() = 0;
  virtual void get_effected_entities(ph_Array<ph_Entity*>& out) = 0;
  virtual float get_minimum_simulation_frequency(ph_Array<ph_Entity*>*) { return 255.0f; }
  virtual void apply_effector_PSI(const ph_PSI_Info& info, ph_Array<ph_Entity*>* entities) = 0;
  virtual void apply_effector_collision(const ph_PSI_Info&, ph_Array<ph_Entity*>*) {}
  virtual void reset_effector_time(float) {}

  ph_Environment* m_environment;  // null for constraints
};

class ph_Link_EF : public ph_Effector {
 public:
  using ph_Effector::ph_Effector;
};

class ph_Binary_EF : public ph_Link_EF {
 public:
  ph_Binary_EF(ph_Environment* env, ph_Entity* a, ph_Entity* b) : ph_Link_EF(env), m_entities{a, b} {}

  // The effector deletes itself, whichever entity was named.
  void entity_deletion_event(ph_Entity*) override { delete this; }
  int get_effector_priority() override { return 1; }
  void get_effected_entities(ph_Array<ph_Entity*>&) override {}

  ph_Entity* m_entities[2];  // the second may be null
};

class ph_Rigid_Body_Binary_EF : public ph_Binary_EF {
 public:
  using ph_Binary_EF::ph_Binary_EF;
};

class ph_Local_Constraint_System;

class ph_Constraint : public ph_Rigid_Body_Binary_EF {
 public:
  // Registers with `system` (which may be null) together with the bytes of
  // scratch the constraint needs per step; the priority is not kept.
  ph_Constraint(ph_Local_Constraint_System* system, ph_Rigid_Body* a, ph_Rigid_Body* b,
                ph_Effector::ph_effector_priority priority, int storage_size);
  // Leaves the system, and clears the front end's pointer to it when one was given.
  ~ph_Constraint() override;

  // Bytes of scratch needed per step.
  virtual int get_vmq_storage_size() = 0;
  // Builds the rows in `storage`, solves once and returns the bytes used.
  virtual int setup_and_step_constraint(const ph_PSI_Info& info, void* storage, float tau_factor,
                                        float strength_factor) = 0;
  // Solves again with the rows kept in `storage` by the set-up.
  virtual void step_constraint(const ph_PSI_Info& info, void* storage, float tau_factor, float strength_factor) = 0;
  // Re-initialises from the constraint's blueprint.
  virtual void init_constraint(const void* blueprint) = 0;

  ph_Local_Constraint_System* m_constraint_system;  // not owned
  // The front end's pointer to this constraint, cleared when the system
  // deletes the constraint first; null when no front end holds it.
  ph_Constraint** m_front_end_slot = nullptr;
};

class ph_Local_Constraint_System : public ph_Effector {
 public:
  ph_Local_Constraint_System(ph_Environment* env, const ph_Local_Constraint_System_BP* bp);
  // Deletes the constraints it still holds, last first.
  ~ph_Local_Constraint_System() override;

  // Nothing raises it: reaching it is a programming error.
  void entity_deletion_event(ph_Entity* entity) override;
  int get_effector_priority() override { return 0; }
  void get_effected_entities(ph_Array<ph_Entity*>&) override {}
  // One step of all constraints; `entities` is not used.
  void apply_effector_PSI(const ph_PSI_Info& info, ph_Array<ph_Entity*>* entities) override;

  void add_constraint(ph_Constraint* c, int storage_size);
  void constraint_deletion_event(ph_Constraint* c);
  void recalc_storage_size();

  int32_t m_storage_size;                  // bytes: sum of the constraints' storage sizes
  ph_Array<ph_Constraint*> m_constraints;  // in order of addition; owned
  ph_Array<ph_Entity*> m_entities;         // every distinct entity pointer (null included)
  ph_Array<uint8_t> m_scratch;             // the per-step storage
  ph_Array<int32_t> m_storage_offsets;     // byte offset of each constraint's slice
};

}  // namespace Phys
