/*
 * Reads and stores the link from a planned entry to its FitnessLesson, under "fitnessLesson".
 */
#include "app/core/PlannedFitnessLesson.h"

#include "app/core/FitnessLesson.h"

FitnessLesson PlannedFitnessLesson::fitnessLesson() const {
    return getRelated<FitnessLesson>("fitnessLesson");
}

void PlannedFitnessLesson::setFitnessLesson(const FitnessLesson& lesson) {
    putRelated("fitnessLesson", lesson);
}
