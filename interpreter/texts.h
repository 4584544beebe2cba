#pragma once

// The interpreter is built with the C++ language alone, without its
// library: its texts and lists are the lean ones it shares with the
// program's name mapping.

#include "support/lean/list.h"
#include "support/lean/text.h"

namespace tallycmd {

using lean::List;
using lean::Text;
using lean::View;

}  // namespace tallycmd
