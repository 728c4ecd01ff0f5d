#include "report/html_escape.h"

std::string escape_html(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 16);
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += "\xEF\xBF\xBD";
            else
                out += ch;
        }
    }
    return out;
}
