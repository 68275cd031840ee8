"""Interface texts of the description files: the Spanish source text is the key, with its
translations. Description files carry all five inline; keys.txt lists the keys for strings.lan."""

LANGS = ("es", "en", "fr", "de", "it")

TEXTS = {
    "Elige la dificultad": ("Choose the difficulty", "Choisis la difficulté", "Wähle die Schwierigkeit", "Scegli la difficoltà"),
    "piezas": ("pieces", "pièces", "Teile", "pezzi"),
    "¡Muy bien!": ("Well done!", "Bravo !", "Super gemacht!", "Bravissimo!"),
    "¡Has terminado el puzzle!": ("You finished the puzzle!", "Tu as fini le puzzle !", "Du hast das Puzzle geschafft!", "Hai finito il puzzle!"),
    "Fin": ("The End", "Fin", "Ende", "Fine"),
    "Y colorín colorado, este cuento se ha acabado.": (
        "And that is the end of our story.", "Et voilà, notre histoire est finie.",
        "Und so endet unsere Geschichte.", "E così finisce la nostra storia."),
    "Inicio": ("Home", "Accueil", "Start", "Inizio"),
    "Leer otra vez": ("Read again", "Relire", "Nochmal lesen", "Rileggi"),
    "Puzzle con tu foto": ("Puzzle with your photo", "Puzzle avec ta photo", "Puzzle mit deinem Foto", "Puzzle con la tua foto"),
    "Hacer una foto": ("Take a photo", "Prendre une photo", "Foto machen", "Scatta una foto"),
    "Elegir una foto": ("Choose a photo", "Choisir une photo", "Foto auswählen", "Scegli una foto"),
    "¿Cómo quieres leer el cuento?": ("How do you want to read the story?", "Comment veux-tu lire l'histoire ?",
                                      "Wie möchtest du die Geschichte lesen?", "Come vuoi leggere la storia?"),
    "Léemelo": ("Read it to me", "Lis-le-moi", "Lies es mir vor", "Leggimelo"),
    "Leo yo solo": ("I read alone", "Je lis tout seul", "Ich lese selbst", "Leggo da solo"),
    "Automático": ("Autoplay", "Automatique", "Automatisch", "Automatico"),
    "Texto": ("Text", "Texte", "Text", "Testo"),
    "Voz": ("Voice", "Voix", "Stimme", "Voce"),
    "Velocidad de lectura": ("Reading speed", "Vitesse de lecture", "Lesetempo", "Velocità di lettura"),
    "Despacio": ("Slow", "Lent", "Langsam", "Lento"),
    "Normal": ("Normal", "Normal", "Normal", "Normale"),
    "Rápido": ("Fast", "Rapide", "Schnell", "Veloce"),
    "Solo para adultos": ("For grown-ups only", "Réservé aux adultes", "Nur für Erwachsene", "Solo per adulti"),
    "Toca estos números en orden:": ("Tap these numbers in order:", "Touche ces nombres dans l'ordre :",
                                     "Tippe diese Zahlen der Reihe nach:", "Tocca questi numeri in ordine:"),
    "Zona de padres": ("Parents' area", "Espace parents", "Elternbereich", "Area genitori"),
    "Idioma": ("Language", "Langue", "Sprache", "Lingua"),
    "Más aplicaciones": ("More apps", "Plus d'applis", "Weitere Apps", "Altre app"),
    "Valorar la app": ("Rate the app", "Noter l'appli", "App bewerten", "Valuta l'app"),
    "Escribir a soporte": ("Write to support", "Écrire au support", "Support kontaktieren", "Scrivi all'assistenza"),
    "Leer el cuento": ("Read the story", "Lire l'histoire", "Geschichte lesen", "Leggi la storia"),
    "Puzzle con foto": ("Photo puzzle", "Puzzle photo", "Foto-Puzzle", "Puzzle con foto"),
    "¿Seguro que quieres salir?": ("Are you sure you want to leave?", "Veux-tu vraiment partir ?",
                                   "Möchtest du wirklich gehen?", "Vuoi davvero uscire?"),
    # the tale's title, shown until the screen puts in the title from the tale itself
    "Chispa y la estrella perdida": ("Chispa and the Lost Star", "Chispa et l'étoile perdue",
                                     "Chispa und der verlorene Stern", "Chispa e la stella perduta"),
}


def translations(key):
    """(lang, text) pairs for a key, Spanish first."""
    if key not in TEXTS:
        raise KeyError("no translations for %r" % key)
    return list(zip(LANGS, (key,) + TEXTS[key]))
