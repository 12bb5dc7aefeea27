#include "engine/base/sort.h"

#include <cstddef>

#include "engine/base/device_table.h"

namespace {

constexpr int kThreshElements = 4;   // runs shorter than this are left to the insertion sort
constexpr int kMedianElements = 6;   // ranges this long pick their pivot by median of three

// Settings of the sort in progress; `cmp` is null between sorts.
int (*cmp)(const void*, const void*) = nullptr;
ptrdiff_t qsz = 0;      // element size in bytes
ptrdiff_t thresh = 0;   // kThreshElements elements, in bytes
ptrdiff_t mthresh = 0;  // kMedianElements elements, in bytes

void exchange(char* a, char* b) {
  for (ptrdiff_t k = 0; k < qsz; ++k) {
    const char t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

// Moves the element at `from` down to `to` (to < from), shifting the elements
// in between up by one place; byte by byte, so no element-sized buffer.
void rotateDown(char* to, char* from) {
  for (ptrdiff_t k = 0; k < qsz; ++k) {
    const char lifted = from[k];
    char* p = from + k;
    for (; p > to + k; p -= qsz) *p = *(p - qsz);
    *p = lifted;
  }
}

// Picks the median of the first, middle and last element and leaves it in the middle.
void medianToMiddle(char* first, char* mid, char* last) {
  char* j = cmp(first, mid) > 0 ? first : mid;
  if (cmp(j, last) > 0) {
    j = (j == first) ? mid : first;
    if (cmp(j, last) < 0) j = last;
  }
  if (j != mid) exchange(mid, j);
}

// Partitions [lo, hi) around the element at `mid`: scans from both ends, and
// where one scan reaches the pivot the pivot itself is exchanged onwards.
// Returns the pivot's final place; everything before it compares <= it, and
// nothing after it compares below it.
char* partition(char* lo, char* hi, char* mid) {
  char* i = lo;
  char* j = hi - qsz;
  for (;;) {
    while (i < mid && cmp(i, mid) <= 0) i += qsz;
    while (j > mid && cmp(mid, j) <= 0) j -= qsz;
    if (i == mid && j == mid) return mid;
    if (i == mid) {
      // Only the right side holds a misplaced element: the pivot moves to it,
      // and the unscanned elements between its old and new place are left to
      // the left scan.
      exchange(mid, j);
      i = mid + qsz;
      mid = j;
    } else if (j == mid) {
      // Mirror image: the pivot moves left onto the misplaced element.
      exchange(i, mid);
      j = mid - qsz;
      mid = i;
    } else {
      exchange(i, j);
      i += qsz;
      j -= qsz;
    }
  }
}

// The element that goes to the front: the first one that no later
// element in [base, end) compares below.
char* smallest(char* base, char* end) {
  char* least = base;
  for (char* p = base + qsz; p < end; p += qsz) {
    if (cmp(least, p) > 0) least = p;
  }
  return least;
}

// Straight insertion over [base, end). The smallest element sits at the front,
// so the backward scan stops there at the latest; the explicit bound only
// matters for a comparison that is not a consistent order.
void insertionSort(char* base, char* end) {
  for (char* next = base + qsz; next < end; next += qsz) {
    char* place = next;
    while (place > base && cmp(place - qsz, next) > 0) place -= qsz;
    if (place != next) rotateDown(place, next);
  }
}

}  // namespace

void x_qsort_qst(char* lo, char* hi) {
  if (cmp == nullptr) return;
  while (hi - lo >= thresh) {
    char* mid = lo + qsz * ((hi - lo) / qsz / 2);
    if (hi - lo >= mthresh) medianToMiddle(lo, mid, hi - qsz);
    mid = partition(lo, hi, mid);
    char* leftEnd = mid;
    char* rightStart = mid + qsz;
    if (leftEnd - lo <= hi - rightStart) {
      if (leftEnd - lo >= thresh) x_qsort_qst(lo, leftEnd);
      lo = rightStart;
    } else {
      if (hi - rightStart >= thresh) x_qsort_qst(rightStart, hi);
      hi = leftEnd;
    }
  }
}

void x_qsort(void* base, int count, int size, int (*compare)(const void*, const void*)) {
  if (count < 2) return;
  if (compare == nullptr || size < 1 || base == nullptr) {
    x_printf("x_qsort: refused (base %p, size %d, compare %s)\n", base, size, compare ? "set" : "null");
    return;
  }
  if (cmp != nullptr) {
    x_printf("x_qsort: refused, a sort is already in progress\n");
    return;
  }
  cmp = compare;
  qsz = size;
  thresh = qsz * kThreshElements;
  mthresh = qsz * kMedianElements;

  char* first = static_cast<char*>(base);
  char* end = first + static_cast<ptrdiff_t>(count) * qsz;
  char* frontRun = end;
  if (count >= kThreshElements) {
    x_qsort_qst(first, end);
    // Partitioning left the smallest element within the first run, which is
    // shorter than kThreshElements.
    frontRun = first + thresh;
  }
  char* least = smallest(first, frontRun);
  if (least != first) exchange(first, least);
  insertionSort(first, end);

  cmp = nullptr;
  qsz = thresh = mthresh = 0;
}
