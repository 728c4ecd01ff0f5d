// The trio genotype file: three records per trio (offspring, first parent,
// second parent). The offspring record has five skipped tokens, the
// phenotype and n_variants codes; a parent record six skipped tokens and n_variants
// codes. Each record is one line (record m of trio t is line 3(t-1)+m+1) of
// exactly those fields: a wrapped, short, long or missing line would shift
// every later member into another role, so it is refused with its line, and
// so is a non-blank line after the last whole trio.
#pragma once
#include <cstdint>

#include "base/text/token_reader.h"

enum trio_member { offspring_record = 0, parent1_record = 1, parent2_record = 2 };

const char* member_name(int member);

// Reads trio number `trio` (1-based, for messages). Preconditions: x, p1 and
// p2 each hold n_variants codes. On success rec_line[m] is the line on which
// record m started.
bool read_trio(TokenReader& r, int32_t trio, int32_t n_variants, int32_t* x, int32_t* p1,
               int32_t* p2, float& pheno, long rec_line[3], Error& err);

// The same, one token at a time through next_token: the reference that the
// fast lanes of read_trio are checked against. Same values, lines and errors.
bool read_trio_plain(TokenReader& r, int32_t trio, int32_t n_variants, int32_t* x, int32_t* p1,
                     int32_t* p2, float& pheno, long rec_line[3], Error& err);

// After the last whole trio (`trios` of them) only blank lines may follow.
bool rest_is_blank(TokenReader& r, int32_t trios, Error& err);
