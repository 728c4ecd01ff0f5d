// Text from the input files (region names, chromosome names, file names)
// placed in the page as text, never as markup.
#pragma once
#include <string>
#include <string_view>

// Escapes & < > " ' and replaces control characters by U+FFFD, so that the
// result is safe as element text and inside a quoted attribute.
std::string escape_html(std::string_view s);
