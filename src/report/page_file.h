// Writing the page whole or not at all: it is written under a temporary
// name beside its destination and renamed into place once every byte has
// been stored, so that a reader never sees half a page.
#pragma once
#include <string>

#include "input/diag.h"

bool write_page_file(const std::string& path, const std::string& content, Error& err);
