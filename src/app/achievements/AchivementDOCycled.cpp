/*
 * Reads and writes the optional bit set of a cycled item and prints it as binary digits.
 */
#include "app/achievements/AchivementDOCycled.h"

std::optional<std::int32_t> AchivementDOCycled::trainingUpdateField() const {
    auto v = get("trainingUpdateField");
    if (v.isNull()) return std::nullopt;
    return static_cast<std::int32_t>(v.intValue());
}

void AchivementDOCycled::setTrainingUpdateField(std::optional<std::int32_t> v) {
    base::Value value;
    if (v) value = base::Value(*v);
    put("trainingUpdateField", std::move(value));
}

std::string AchivementDOCycled::printUDTField() const {
    std::int32_t field = trainingUpdateField().value_or(0);
    std::string out;
    // Digits come lowest first and go in at the front: 6 builds "0", "10", then "110".
    for (std::int32_t n = field; n > 0; n /= 2) out.insert(out.begin(), char('0' + n % 2));
    return out;
}
