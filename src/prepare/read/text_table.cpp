/*
 * Gives the study-table readers a short name for shown_token.
 */
#include "prepare/read/text_table.h"

std::string shown(std::string_view tok)
{
    return shown_token(tok);
}
