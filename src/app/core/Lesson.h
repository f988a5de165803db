/*
 * Gives typed access to the values of a managed record. Each getter and setter passes a key string
 * to the base class, so no exercise data is held in fields here.
 */
#pragma once

#include <cstdint>
#include <string>

#include "app/core/CrManagedObject.h"

// The common exercise fields; FitnessLesson carries them (no plain Lesson record is made).
class Lesson : public CrManagedObject {
  public:
    static constexpr const char* kEntityName = "Lesson";
    using CrManagedObject::CrManagedObject;

    // The last exercise whose lessonId equals the id (template "lesson_by_id").
    static Lesson lessonById(const std::string& lessonId);

    // The getter and the setter of a pair must spell the key alike, or a written value would not
    // be the one read back.
    std::string lessonId() const { return getString("lessonId"); }
    void setLessonId(const std::string& v) { put("lessonId", v); }
    std::string title() const { return getString("title"); }
    void setTitle(const std::string& v) { put("title", v); }
    std::string descriptionText() const { return getString("descriptionText"); }
    void setDescriptionText(const std::string& v) { put("descriptionText", v); }
    std::string subTitle() const { return getString("subTitle"); }
    void setSubTitle(const std::string& v) { put("subTitle", v); }
    std::int64_t timeInSeconds() const { return getInt("timeInSeconds"); }
    void setTimeInSeconds(std::int64_t v) { put("timeInSeconds", v); }
    // This id is a text, while imageId and soundId are integers.
    std::string iconId() const { return getString("iconId"); }
    void setIconId(const std::string& v) { put("iconId", v); }
    bool iconFlip() const { return getBool("iconFlip"); }
    void setIconFlip(bool v) { put("iconFlip", v); }
    std::int64_t imageId() const { return getInt("imageId"); }
    void setImageId(std::int64_t v) { put("imageId", v); }
    bool imageFlip() const { return getBool("imageFlip"); }
    void setImageFlip(bool v) { put("imageFlip", v); }
    std::int64_t soundId() const { return getInt("soundId"); }
    void setSoundId(std::int64_t v) { put("soundId", v); }
    std::int64_t category() const { return getInt("category"); }
    void setCategory(std::int64_t v) { put("category", v); }
    // A text stored apart from timeInSeconds: setting one leaves the other as it was, so code that
    // changes the time has to set both.
    std::string timeValue() const { return getString("timeValue"); }
    void setTimeValue(const std::string& v) { put("timeValue", v); }
};
