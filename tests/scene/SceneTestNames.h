#pragma once
// The names of a node's children in child-list order, for comparisons in tests.

#include "scene/T_NODE.h"

#include <string>
#include <vector>

using Names = std::vector<std::string>;

inline Names Children(T_INSTANCE* node) {
    Names names;
    for (T_INSTANCE* c = AsNode(node)->GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        names.push_back(c->GetName());
    }
    return names;
}
