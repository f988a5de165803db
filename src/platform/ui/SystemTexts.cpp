/*
 * Looks up a system text by its English form and returns it in the first preferred language of the
 * main bundle that has a column in the table. The English form serves as key and as fallback, so a
 * failed lookup still gives readable text.
 */
#include "platform/ui/SystemTexts.h"

#include <array>
#include <map>

#include "platform/base/Bundle.h"

namespace ui {

namespace {

// The position here is the column in each row of the table, so a new language needs a place in
// both arrays and in every row.
constexpr std::array<const char*, 6> kLanguages = {"en", "de", "es", "fr", "it", "ru"};

using Texts = std::map<std::string, std::array<const char*, 6>, std::less<>>;

// In the order of kLanguages.
const Texts& texts() {
    // Rows must fill all six places: a shorter one would leave null pointers, which cannot become
    // a std::string.
    static const Texts table = {
        {"Cancel", {"Cancel", "Abbrechen", "Cancelar", "Annuler", "Annulla", "Отмена"}},
        {"Save", {"Save", "Sichern", "Guardar", "Enregistrer", "Salva", "Сохранить"}},
        {"Send", {"Send", "Senden", "Enviar", "Envoyer", "Invia", "Отправить"}},
        {"Done", {"Done", "Fertig", "OK", "OK", "Fine", "Готово"}},
        {"To", {"To", "An", "Para", "À", "A", "Кому"}},
        {"Subject", {"Subject", "Betreff", "Asunto", "Objet", "Oggetto", "Тема"}},
        {"Attachment", {"Attachment", "Anhang", "Adjunto", "Pièce jointe", "Allegato", "Вложение"}},
        {"Starts", {"Starts", "Beginn", "Empieza", "Début", "Inizio", "Начало"}},
        {"Ends", {"Ends", "Ende", "Termina", "Fin", "Fine", "Конец"}},
        {"Calendar",
         {"Calendar", "Kalender", "Calendario", "Calendrier", "Calendario", "Календарь"}},
        {"Photos", {"Photos", "Fotos", "Fotos", "Photos", "Foto", "Фото"}},
        {"Take Photo",
         {"Take Photo", "Foto aufnehmen", "Hacer foto", "Prendre une photo", "Scatta foto",
          "Снять фото"}},
        {"Message", {"Message", "Nachricht", "Mensaje", "Message", "Messaggio", "Сообщение"}},
        {"Mail", {"Mail", "Mail", "Mail", "Mail", "Mail", "Почта"}},
        {"Copy", {"Copy", "Kopieren", "Copiar", "Copier", "Copia", "Скопировать"}},
        {"Add to Reading List",
         {"Add to Reading List", "Zur Leseliste", "Añadir a la lista de lectura",
          "Ajouter à la liste de lecture", "Aggiungi a Elenco lettura",
          "Добавить в список для чтения"}},
        {"Store item %@",
         {"Store item %@", "Store-Artikel %@", "Artículo de la tienda %@", "Article du Store %@",
          "Articolo dello Store %@", "Товар в магазине %@"}},
    };
    return table;
}

}  // namespace

std::string systemText(std::string_view english) {
    // The map's transparent comparison lets a string_view be looked up without making a string.
    const auto found = texts().find(english);
    if (found == texts().end()) return std::string(english);
    const auto bundle = base::Bundle::main();
    // With no main bundle the list is empty and the English text is returned.
    const auto preferred = bundle ? bundle->preferredLocalizations() : std::vector<std::string>{};
    for (const auto& localization : preferred) {
        // The first two letters decide: with "pt-BR" then "de-AT", "pt" matches nothing, "de" is
        // column 1, and "Save" gives "Sichern".
        const auto language = localization.substr(0, 2);
        for (std::size_t i = 0; i < kLanguages.size(); ++i)
            if (language == kLanguages[i]) return found->second[i];
    }
    return std::string(english);
}

}  // namespace ui
