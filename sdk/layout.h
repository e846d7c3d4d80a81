// Compile-time checks of the records' binary layout on 32-bit Windows.
#pragma once
#include <stddef.h>

#define SDK_CHECK_OFFSET(type, field, off) \
  static_assert(offsetof(type, field) == (off), #type "." #field " offset")
