// The engine's sort: a quicksort in the 4.3BSD manner for arrays of elements
// of any size, ordered by a caller's comparison.
//
// x_qsort sorts `count` elements of `size` bytes in place; compare(a, b)
// returns negative, 0 or positive. Ranges are partitioned (median of three,
// smaller part by recursion, larger part by iteration) until every unsorted run
// holds fewer than 4 elements; the smallest element is moved to the front as
// a sentinel and one straight insertion sort finishes the array. Elements move
// by byte exchanges, so no scratch memory is taken. The sort is not stable.
//
// The comparison and sizes are held in file state for the duration of one
// sort: sorts don't nest. A sort started from inside a comparison is refused
// (printed, array untouched), as are a null comparison or a size below 1.
// One thread only.
#pragma once

void x_qsort(void* base, int count, int size, int (*compare)(const void*, const void*));

// The partitioning step of x_qsort over the bytes [lo, hi), with the settings
// of the sort in progress; outside a sort it does nothing.
void x_qsort_qst(char* lo, char* hi);
