#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/store/Entity.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"

namespace store {

class Model;

// Chained declaration of one entity's properties: model.entity("A").attribute(...).toMany(...).
class EntityBuilder {
  public:
    EntityBuilder& parent(std::string parentEntity);
    EntityBuilder& abstract();
    EntityBuilder& attribute(std::string name, AttributeType type, base::Value defaultValue = {});
    EntityBuilder& indexed();  // indexes the attribute declared last
    EntityBuilder& toOne(std::string name, std::string destination, std::string inverse = {},
                         DeleteRule rule = DeleteRule::Nullify);
    EntityBuilder& toMany(std::string name, std::string destination, std::string inverse = {},
                          DeleteRule rule = DeleteRule::Nullify);

  private:
    friend class Model;
    EntityBuilder(Model& model, Entity& entity) : model_(&model), entity_(&entity) {}
    Model* model_;
    Entity* entity_;
};

// Entities and named fetch templates. Declared in code, then validated once (Store::open does
// it); a validated model does not change.
class Model {
  public:
    Model() = default;
    Model(Model&&) = default;
    Model& operator=(Model&&) = default;

    EntityBuilder entity(std::string name);
    void fetchTemplate(std::string name, std::string entity, Predicate predicate);

    // Resolves parents, destinations and inverses and checks names; idempotent.
    base::Status validate();
    bool isValidated() const { return validated_; }

    const Entity* findEntity(std::string_view name) const;
    const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
    std::vector<const Entity*> roots() const;

    std::string versionHash(std::string_view entity) const;  // empty for an unknown entity
    std::map<std::string, std::string> versionHashes() const;

    // The template's request with its variables substituted. Unknown name or missing variable:
    // an error.
    base::Result<FetchRequest> fetchRequestFromTemplate(
        std::string_view name, const base::Dictionary& variables = {}) const;

  private:
    friend class EntityBuilder;
    struct Template {
        std::string entity;
        Predicate predicate;
    };
    base::Status resolve();

    std::vector<std::unique_ptr<Entity>> entities_;
    std::map<std::string, Template, std::less<>> templates_;
    bool validated_ = false;
};

}  // namespace store
