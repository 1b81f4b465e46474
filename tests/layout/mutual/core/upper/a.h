// A tree whose two folders include each other, for the layout check to refuse.
#include "core/lower/b.h"
