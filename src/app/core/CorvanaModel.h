#pragma once

#include <memory>

namespace store {
class Model;
}

// The workout database's model "Corvana": exercises, tables, workouts, the day-plan entities
// that nothing fills, and the achievement sections and items, with the named fetch templates.
std::shared_ptr<store::Model> makeCorvanaModel();
