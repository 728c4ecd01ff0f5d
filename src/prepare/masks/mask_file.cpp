/*
 * Loads a list of IDs into a Mask and marks the ones later looked up, with index, ids and matched
 * sharing one numbering.
 */
#include "prepare/masks/mask_file.h"

#include "prepare/read/text_table.h"

bool read_mask(const std::string& path, Mask& mask, Error& err)
{
    mask = Mask{};
    mask.given = true;
    const bool ok = read_text_table(path, err, [&](const TextLine& l) {
        if (l.fields[0][0] == '#')
            return true;
        std::string id(l.fields[0]);
        if (mask.index.emplace(id, mask.ids.size()).second)
            mask.ids.push_back(std::move(id));
        return true;
    });
    // Also runs after a failed read, so matched is as long as ids either way.
    mask.matched.assign(mask.ids.size(), 0);
    return ok;
}

bool mask_take(Mask& mask, const std::string& key)
{
    const auto it = mask.index.find(key);
    if (it == mask.index.end())
        return false;
    mask.matched[it->second] = 1;
    if (mask.first_hit < 0)
        mask.first_hit = static_cast<int32_t>(it->second);
    return true;
}
