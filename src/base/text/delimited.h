// Lines of comma- or tab-separated tables as spreadsheets and R write them:
// one separator byte, every field kept (an empty one too), a field in
// double quotes may hold the separator and "" for a quote. A quoted field
// does not run over a line end.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The separator of a table from its header line: tab if it holds one, else comma.
char delimiter_of(std::string_view header);

// Splits line (its LF or CRLF end left out) at sep into fields, the quotes
// removed and blanks around an unquoted field trimmed. False, with why set,
// for a quote left open or text after a closing quote.
bool split_delimited(std::string_view line, char sep, std::vector<std::string>& fields, std::string& why);
