// The constraint core (see constraint_core.h).
#include "physics/dynamics/constraint_core.h"

#include <cassert>
#include <cstring>
#include <new>

namespace Phys {

// Holds constraints in a growable list and solves them once per step out of one shared scratch
// buffer. Constraints enter the list from their base constructor and leave it from their base
// destructor, and either event updates the summed storage size. That sum must cover the listed
// constraints, since apply_effector_PSI sizes the buffer by it before handing out slices. Growth
// runs 0, 2, 4 and so on up to 32768, whose double is clipped to 65535 to fit the 16-bit count.
bool ph_Array_Base::grow_mem(int element_size) {
  if (element_size <= 0 || m_memsize == 0xFFFFu) return false;
  int capacity = m_memsize == 0 ? 2 : 2 * m_memsize;
  if (capacity > 0xFFFF) capacity = 0xFFFF;
  const size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(element_size);
  uint8_t* block = new (std::nothrow) uint8_t[bytes];
  if (block == nullptr) return false;
  if (m_elems != nullptr) {
    std::memcpy(block, m_elems, static_cast<size_t>(m_memsize) * static_cast<size_t>(element_size));
    delete[] static_cast<uint8_t*>(m_elems);
  }
  m_elems = block;
  m_memsize = static_cast<uint16_t>(capacity);
  return true;
}

void ph_Array_Base::release() {
  delete[] static_cast<uint8_t*>(m_elems);
  m_elems = nullptr;
  m_memsize = 0;
  m_n_elems = 0;
}

ph_Constraint::ph_Constraint(ph_Local_Constraint_System* system, ph_Rigid_Body* a, ph_Rigid_Body* b,
                             ph_Effector::ph_effector_priority, int storage_size)
    : ph_Rigid_Body_Binary_EF(nullptr, a, b), m_constraint_system(system) {
  // The size comes in as an argument because the derived part is not built yet, so the pure
  // virtual get_vmq_storage_size cannot be called from here.
  if (system != nullptr) system->add_constraint(this, storage_size);
}

ph_Constraint::~ph_Constraint() {
  if (m_constraint_system != nullptr) m_constraint_system->constraint_deletion_event(this);
  if (m_front_end_slot != nullptr && *m_front_end_slot == this) *m_front_end_slot = nullptr;
}

ph_Local_Constraint_System::ph_Local_Constraint_System(ph_Environment* env, const ph_Local_Constraint_System_BP*)
    : ph_Effector(env), m_storage_size(0) {}

ph_Local_Constraint_System::~ph_Local_Constraint_System() {
  // Each delete re-enters constraint_deletion_event, which shortens the list, so the length is
  // read afresh every round.
  while (m_constraints.length() > 0) {
    const int before = m_constraints.length();
    ph_Constraint* last = m_constraints[before - 1];
    delete last;
    // A constraint that did not leave by itself is dropped here.
    if (m_constraints.length() == before) m_constraints.remove_element_keep_order(before - 1);
  }
}

void ph_Local_Constraint_System::entity_deletion_event(ph_Entity*) {
  assert(false && "ph_Local_Constraint_System::entity_deletion_event is never raised");
}

void ph_Local_Constraint_System::add_constraint(ph_Constraint* c, int storage_size) {
  // If the list cannot grow, nothing is added to the size either; the later deletion event then
  // finds no entry and returns.
  if (c == nullptr || !m_constraints.add_element(c)) return;
  for (ph_Entity* e : {c->m_entities[1], c->m_entities[0]})
    if (m_entities.index_of_from_end(e) < 0) m_entities.add_element(e);
  m_storage_size += storage_size;
}

void ph_Local_Constraint_System::constraint_deletion_event(ph_Constraint* c) {
  const int i = m_constraints.index_of_from_end(c);
  if (i < 0) return;
  // Must come before the recount: c is already in its base destructor, where its pure virtual size
  // function can no longer be called.
  m_constraints.remove_element_keep_order(i);
  // Also when none remain: a storage size kept from removed constraints
  // would add up over every remove and re-add.
  recalc_storage_size();
}

void ph_Local_Constraint_System::recalc_storage_size() {
  int32_t size = 0;
  for (int i = 0; i < m_constraints.length(); ++i) size += m_constraints[i]->get_vmq_storage_size();
  m_storage_size = size;
}

void ph_Local_Constraint_System::apply_effector_PSI(const ph_PSI_Info& info, ph_Array<ph_Entity*>*) {
  const int n = m_constraints.length();
  // Only newly added scratch bytes are zeroed; the others keep the previous step's contents, so a
  // set-up cannot count on zeros. A sum above 65535 bytes exceeds the array's capacity and skips
  // the step.
  if (!m_scratch.set_length(m_storage_size) || !m_storage_offsets.set_length(n)) return;

  uint8_t* const scratch = m_scratch.data();
  int32_t cursor = 0;
  for (int i = 0; i < n; ++i) {
    ph_Constraint* c = m_constraints[i];
    if (cursor + c->get_vmq_storage_size() > m_storage_size) return;  // never with the sizes summed
    m_storage_offsets[i] = cursor;
    // Slices are packed by the bytes actually used: set-ups returning 96 and then 64 give offsets
    // 0 and 96, and the later passes find their rows there.
    cursor += c->setup_and_step_constraint(info, scratch + cursor, 1.0f, 1.0f);
  }

  static constexpr float kTauFactors[6] = {1.0f, 1.0f, 1.0f, 0.8f, 0.8f, 0.8f};
  static constexpr float kStrengthFactors[6] = {1.0f, 1.0f, 1.0f, 0.8f, 0.8f, 0.8f};
  for (int pass = 0; pass < 4; ++pass) {
    if (kTauFactors[pass] == 0.0f) break;
    // The order matters: a constraint works on what the earlier ones in the list have just
    // changed, and sees the effect of later ones only in the next pass.
    for (int i = 0; i < n; ++i)
      m_constraints[i]->step_constraint(info, scratch + m_storage_offsets[i], kTauFactors[pass],
                                        kStrengthFactors[pass]);
  }
}

}  // namespace Phys
