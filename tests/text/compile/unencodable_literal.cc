// Must not compile: U+2603 has no CP932 code.
#include "text/sjis_literal.h"

using namespace sjis_literals;

const char* const kText = "雪だるま☃"_sj;
