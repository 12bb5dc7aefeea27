#include "engine/vector_matrix.h"
