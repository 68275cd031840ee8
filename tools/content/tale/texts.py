"""The tale's texts in its five languages: book metadata and the fifteen scene texts.

Spanish is the source; the other languages are our own translations. A "\n" in a scene
text is a line break on screen ("{linebreak}" in book.xml); the narration reads it as a pause.
"""

LANGS = ["es", "en", "fr", "de", "it"]
NB = "\u00a0"  # keeps French punctuation on the word before it

TITLE = {
    "es": "Chispa y la estrella perdida",
    "en": "Chispa and the Lost Star",
    "fr": "Chispa et l'étoile perdue",
    "de": "Chispa und der verlorene Stern",
    "it": "Chispa e la stella perduta",
}
AUTHOR = "Fabula"
COLLECTION = {
    "es": "Cuentos de Fabula",
    "en": "Fabula Tales",
    "fr": "Contes de Fabula",
    "de": "Fabula-Märchen",
    "it": "Fiabe di Fabula",
}
DESCRIPTION = {
    "es": "Un pequeño dragón y una niña valiente ayudan a una estrella caída a volver al cielo.",
    "en": "A little dragon and a brave girl help a fallen star find her way back to the sky.",
    "fr": "Un petit dragon et une fillette courageuse aident une étoile tombée à retourner dans le ciel.",
    "de": "Ein kleiner Drache und ein mutiges Mädchen helfen einem gefallenen Stern zurück an den Himmel.",
    "it": "Un draghetto e una bambina coraggiosa aiutano una stella caduta a tornare in cielo.",
}


def fr(text):
    """French spacing: a no-break space before ! ? : ; and inside guillemets."""
    for p in ["!", "?", ":", ";"]:
        text = text.replace(" " + p, NB + p)
    return text.replace("« ", "«" + NB).replace(" »", NB + "»")


SCENES = [
    {  # 1 the cave at dawn
        "es": "En lo alto de la montaña, dentro de una cueva tibia, vivía Chispa, un dragón pequeño y redondo. Tenía el cuerpo verde menta, la barriga color crema y unas alas naranjas que apenas sabían volar.\nCada mañana, cuando el sol asomaba, Chispa bostezaba muy fuerte y de su nariz salía una nubecita de humo. Los pájaros cantaban: ¡Buenos días, Chispa!",
        "en": "High on the mountain, inside a cosy cave, lived Chispa, a small, round dragon. He had a mint-green body, a cream-coloured tummy and little orange wings that could only just fly.\nEvery morning, when the sun peeked out, Chispa gave a great big yawn, and a tiny puff of smoke came out of his nose. The birds sang: Good morning, Chispa!",
        "fr": fr("Tout en haut de la montagne, dans une grotte bien douillette, vivait Chispa, un petit dragon tout rond. Il avait le corps vert menthe, le ventre couleur crème et de petites ailes orange qui savaient à peine voler.\nChaque matin, quand le soleil se montrait, Chispa bâillait très fort, et un petit nuage de fumée sortait de son nez. Les oiseaux chantaient : Bonjour, Chispa !"),
        "de": "Hoch oben auf dem Berg, in einer warmen Höhle, wohnte Chispa, ein kleiner, runder Drache. Er hatte einen mintgrünen Körper, einen cremefarbenen Bauch und kleine orangefarbene Flügel, mit denen er gerade so fliegen konnte.\nJeden Morgen, wenn die Sonne hervorschaute, gähnte Chispa ganz laut, und aus seiner Nase kam ein kleines Rauchwölkchen. Die Vögel sangen: Guten Morgen, Chispa!",
        "it": "In cima alla montagna, dentro una grotta calda e accogliente, viveva Chispa, un draghetto piccolo e rotondo. Aveva il corpo verde menta, la pancia color crema e due alucce arancioni che sapevano appena volare.\nOgni mattina, quando spuntava il sole, Chispa faceva un grande sbadiglio e dal naso gli usciva una nuvoletta di fumo. Gli uccellini cantavano: Buongiorno, Chispa!",
    },
    {  # 2 the falling star
        "es": "Una noche, sentado en su roca favorita, Chispa miraba el cielo lleno de estrellas. De pronto, una estrella pequeña y dorada resbaló, dio una vuelta y cayó, dejando una estela brillante sobre el bosque.\n—¡Oh, no! —dijo Chispa—. Se ha caído una estrella. Seguro que está muy asustada. ¡Voy a buscarla!\nY abrió sus alas naranjas.",
        "en": "One night, sitting on his favourite rock, Chispa was looking at the sky full of stars. Suddenly a small golden star slipped, did a little spin and fell, leaving a shining trail over the forest.\n“Oh no!” said Chispa. “A star has fallen. She must be very frightened. I'm going to find her!”\nAnd he opened his orange wings.",
        "fr": fr("Une nuit, assis sur son rocher préféré, Chispa regardait le ciel plein d'étoiles. Soudain, une petite étoile dorée glissa, fit une pirouette et tomba, laissant une traînée brillante au-dessus de la forêt.\n« Oh non ! dit Chispa. Une étoile est tombée. Elle doit avoir très peur. Je vais la chercher ! »\nEt il ouvrit ses ailes orange."),
        "de": "Eines Nachts saß Chispa auf seinem Lieblingsfelsen und schaute in den Himmel voller Sterne. Plötzlich rutschte ein kleiner goldener Stern aus, drehte sich einmal und fiel mit einem leuchtenden Schweif über dem Wald herunter.\n„Oh nein!“, sagte Chispa. „Ein Stern ist heruntergefallen. Der Arme hat bestimmt große Angst. Ich suche ihn!“\nUnd er breitete seine orangefarbenen Flügel aus.",
        "it": "Una notte, seduto sulla sua roccia preferita, Chispa guardava il cielo pieno di stelle. All'improvviso una piccola stella dorata scivolò, fece una giravolta e cadde, lasciando una scia luminosa sopra il bosco.\n«Oh, no!» disse Chispa. «È caduta una stella. Avrà tanta paura. Vado a cercarla!»\nE aprì le sue ali arancioni.",
    },
    {  # 3 over the village at night
        "es": "Chispa voló despacito sobre el pueblo dormido. Las nubes pasaban a su lado como ovejas de algodón. Abajo se veían los tejados rojos y algunas ventanas encendidas, amarillas como la miel.\nChispa miraba por todas partes, pero la estrella no estaba en ninguna chimenea ni en ningún tejado.\n—¿Dónde estarás, estrellita? —susurró.",
        "en": "Chispa flew slowly over the sleeping village. The clouds drifted past him like cotton-wool sheep. Down below he could see red roofs and a few lit windows, yellow as honey.\nChispa looked everywhere, but the star was not on any chimney or on any roof.\n“Where are you, little star?” he whispered.",
        "fr": fr("Chispa vola tout doucement au-dessus du village endormi. Les nuages passaient à côté de lui comme des moutons de coton. En bas, on voyait des toits rouges et quelques fenêtres allumées, jaunes comme le miel.\nChispa regardait partout, mais l'étoile n'était sur aucune cheminée, sur aucun toit.\n« Où es-tu, petite étoile ? » murmura-t-il."),
        "de": "Chispa flog ganz langsam über das schlafende Dorf. Die Wolken zogen an ihm vorbei wie Schäfchen aus Watte. Unten sah er rote Dächer und ein paar helle Fenster, gelb wie Honig.\nChispa schaute überall nach, aber der Stern war auf keinem Schornstein und auf keinem Dach.\n„Wo bist du nur, kleiner Stern?“, flüsterte er.",
        "it": "Chispa volò piano piano sopra il paese addormentato. Le nuvole gli passavano accanto come pecorelle di cotone. Giù in basso si vedevano i tetti rossi e qualche finestra accesa, gialla come il miele.\nChispa guardava dappertutto, ma la stella non era su nessun comignolo e su nessun tetto.\n«Dove sei, stellina?» sussurrò.",
    },
    {  # 4 Lía's garden
        "es": "Cansado, Chispa aterrizó en un jardín lleno de flores. Allí estaba Lía, una niña de pelo rizado con una bufanda roja. Lía no se asustó: sonrió y lo saludó con la mano.\n—¡Hola, dragón! Yo soy Lía. ¿Qué buscas?\n—Busco una estrella que se ha caído —dijo Chispa.\n—¡Yo te ayudo! —exclamó Lía.\nY el gato maulló: ¡miau!",
        "en": "Tired, Chispa landed in a garden full of flowers. There stood Lía, a girl with curly hair and a red scarf. Lía was not scared: she smiled and waved.\n“Hello, dragon! I'm Lía. What are you looking for?”\n“I'm looking for a star that fell down,” said Chispa.\n“I'll help you!” cried Lía.\nAnd the cat said: miaow!",
        "fr": fr("Fatigué, Chispa se posa dans un jardin plein de fleurs. Là se tenait Lía, une petite fille aux cheveux bouclés avec une écharpe rouge. Lía n'eut pas peur : elle sourit et lui fit signe de la main.\n« Bonjour, dragon ! Moi, c'est Lía. Que cherches-tu ?\n— Je cherche une étoile tombée du ciel, dit Chispa.\n— Je vais t'aider ! » s'écria Lía.\nEt le chat fit : miaou !"),
        "de": "Müde landete Chispa in einem Garten voller Blumen. Dort stand Lía, ein Mädchen mit lockigen Haaren und einem roten Schal. Lía hatte keine Angst: Sie lächelte und winkte.\n„Hallo, Drache! Ich bin Lía. Was suchst du?“\n„Ich suche einen Stern, der heruntergefallen ist“, sagte Chispa.\n„Ich helfe dir!“, rief Lía.\nUnd die Katze machte: Miau!",
        "it": "Stanco, Chispa atterrò in un giardino pieno di fiori. Lì c'era Lía, una bambina dai capelli ricci con una sciarpa rossa. Lía non si spaventò: sorrise e lo salutò con la mano.\n«Ciao, drago! Io sono Lía. Che cosa cerchi?»\n«Cerco una stella che è caduta» disse Chispa.\n«Ti aiuto io!» esclamò Lía.\nE il gatto fece: miao!",
    },
    {  # 5 Lumi in the dark forest
        "es": "Juntos entraron en el bosque oscuro. Las luciérnagas encendían sus farolillos para enseñarles el camino. De repente oyeron un llanto muy suave.\nDebajo de un helecho grande brillaba una estrella dorada, con la carita triste.\n—Me llamo Lumi —dijo entre lágrimas—. Me he caído del cielo y no sé volver.",
        "en": "Together they went into the dark forest. The fireflies lit their little lanterns to show them the way. All at once they heard someone crying very softly.\nUnder a big fern shone a golden star with a sad little face.\n“My name is Lumi,” she sobbed. “I fell out of the sky, and I don't know how to get back.”",
        "fr": fr("Ensemble, ils entrèrent dans la forêt sombre. Les lucioles allumaient leurs petites lanternes pour leur montrer le chemin. Tout à coup, ils entendirent des pleurs très doux.\nSous une grande fougère brillait une étoile dorée, au petit visage triste.\n« Je m'appelle Lumi, dit-elle en pleurant. Je suis tombée du ciel et je ne sais pas comment rentrer. »"),
        "de": "Zusammen gingen sie in den dunklen Wald. Die Glühwürmchen zündeten ihre kleinen Laternen an, um ihnen den Weg zu zeigen. Auf einmal hörten sie ein ganz leises Weinen.\nUnter einem großen Farn leuchtete ein goldener Stern mit einem traurigen Gesicht.\n„Ich heiße Lumi“, schluchzte sie. „Ich bin vom Himmel gefallen und weiß nicht, wie ich zurückkomme.“",
        "it": "Insieme entrarono nel bosco buio. Le lucciole accendevano le loro lanternine per mostrare il sentiero. A un tratto sentirono un pianto sottile sottile.\nSotto una grande felce brillava una stella dorata, con il visino triste.\n«Mi chiamo Lumi» disse tra le lacrime. «Sono caduta dal cielo e non so come tornare.»",
    },
    {  # 6 Lumi and the moon
        "es": "Lumi miró a la luna, que la observaba desde muy arriba.\n—Tengo que volver al cielo antes de la próxima noche —explicó—. Si no, mi luz se apagará para siempre.\nLía le dio un abrazo. Chispa infló su pecho verde.\n—No te preocupes, Lumi. Somos tus amigos y te llevaremos a casa. ¡Prometido!",
        "en": "Lumi looked up at the moon, who was watching her from far above.\n“I must be back in the sky before tomorrow night,” she explained. “If not, my light will go out for ever.”\nLía gave her a hug. Chispa puffed out his green chest.\n“Don't worry, Lumi. We are your friends, and we will take you home. We promise!”",
        "fr": fr("Lumi leva les yeux vers la lune, qui la regardait de très haut.\n« Je dois retourner dans le ciel avant la nuit prochaine, expliqua-t-elle. Sinon, ma lumière s'éteindra pour toujours. »\nLía lui fit un câlin. Chispa gonfla sa poitrine verte.\n« Ne t'inquiète pas, Lumi. Nous sommes tes amis et nous allons te ramener chez toi. Promis ! »"),
        "de": "Lumi blickte hinauf zum Mond, der von ganz weit oben zu ihr heruntersah.\n„Ich muss vor der nächsten Nacht wieder am Himmel sein“, erklärte sie. „Sonst geht mein Licht für immer aus.“\nLía nahm sie in den Arm. Chispa plusterte seine grüne Brust auf.\n„Keine Sorge, Lumi. Wir sind deine Freunde und bringen dich nach Hause. Versprochen!“",
        "it": "Lumi guardò la luna, che la osservava da lassù.\n«Devo tornare in cielo prima della prossima notte» spiegò. «Altrimenti la mia luce si spegnerà per sempre.»\nLía la abbracciò forte. Chispa gonfiò il suo petto verde.\n«Non preoccuparti, Lumi. Siamo tuoi amici e ti riporteremo a casa. Promesso!»",
    },
    {  # 7 over the river
        "es": "Por la mañana llegaron a un río ancho que corría muy deprisa. No había ningún puente.\n—Subid a mi espalda —dijo Chispa.\nLía se agarró fuerte y Lumi se escondió en su bufanda. Chispa batió las alas con todas sus fuerzas y cruzaron por encima del agua. Los peces saltaban para verlos: ¡plif, plaf, plof!",
        "en": "In the morning they came to a wide river that ran very fast. There was no bridge.\n“Climb on my back,” said Chispa.\nLía held on tight, and Lumi hid in her scarf. Chispa flapped his wings as hard as he could, and they crossed high above the water. The fish jumped up to see them: plip, plop, splash!",
        "fr": fr("Le matin, ils arrivèrent devant une large rivière qui coulait très vite. Il n'y avait pas de pont.\n« Montez sur mon dos », dit Chispa.\nLía s'accrocha bien fort et Lumi se cacha dans son écharpe. Chispa battit des ailes de toutes ses forces, et ils traversèrent au-dessus de l'eau. Les poissons sautaient pour les voir : plif, plaf, plouf !"),
        "de": "Am Morgen kamen sie an einen breiten Fluss, der sehr schnell floss. Es gab keine Brücke.\n„Steigt auf meinen Rücken“, sagte Chispa.\nLía hielt sich gut fest, und Lumi versteckte sich in ihrem Schal. Chispa schlug mit aller Kraft mit den Flügeln, und sie flogen hoch über das Wasser. Die Fische sprangen, um sie zu sehen: plitsch, platsch, platsch!",
        "it": "Al mattino arrivarono a un fiume largo che correva veloce. Non c'era nessun ponte.\n«Salite sulla mia schiena» disse Chispa.\nLía si tenne forte e Lumi si nascose nella sua sciarpa. Chispa sbatté le ali con tutte le sue forze e volarono sopra l'acqua. I pesci saltavano per vederli: plif, plaf, splash!",
    },
    {  # 8 the thunderstorm
        "es": "En las colinas, el cielo se puso gris. Empezó a llover y un trueno hizo ¡BRUUM! Un relámpago iluminó todo el campo. Lía tenía un poco de miedo, y Lumi temblaba.\n—¡Rápido, debajo de esa seta gigante! —gritó Chispa.\nAllí, secos y juntitos, esperaron a que pasara la tormenta, contándose chistes para no tener miedo.",
        "en": "In the hills the sky turned grey. It began to rain, and the thunder went BOOM! A flash of lightning lit up the whole field. Lía was a little bit scared, and Lumi was shaking.\n“Quick, under that giant mushroom!” shouted Chispa.\nThere, dry and snuggled together, they waited for the storm to pass, telling jokes so they would not be afraid.",
        "fr": fr("Dans les collines, le ciel devint tout gris. Il se mit à pleuvoir, et le tonnerre fit BRAOUM ! Un éclair illumina toute la campagne. Lía avait un peu peur, et Lumi tremblait.\n« Vite, sous ce champignon géant ! » cria Chispa.\nLà, au sec et serrés les uns contre les autres, ils attendirent la fin de l'orage en se racontant des blagues pour ne pas avoir peur."),
        "de": "In den Hügeln wurde der Himmel grau. Es fing an zu regnen, und der Donner machte BUMM! Ein Blitz erhellte die ganze Wiese. Lía hatte ein bisschen Angst, und Lumi zitterte.\n„Schnell, unter den riesigen Pilz!“, rief Chispa.\nDort saßen sie trocken und eng beieinander, erzählten sich Witze gegen die Angst und warteten, bis das Gewitter vorbei war.",
        "it": "Sulle colline il cielo diventò grigio. Cominciò a piovere e il tuono fece BRUUM! Un lampo illuminò tutta la campagna. Lía aveva un po' di paura e Lumi tremava.\n«Presto, sotto quel fungo gigante!» gridò Chispa.\nLì, all'asciutto e stretti stretti, aspettarono che il temporale passasse, raccontandosi barzellette per non avere paura.",
    },
    {  # 9 the wise owl
        "es": "Cuando salió el sol, encontraron un árbol viejo con un agujero. Dentro vivía una lechuza muy sabia, con gafas redondas.\n—Uuh, uuh —dijo la lechuza, parpadeando—. Para devolver una estrella al cielo hay que subir a la Colina Más Alta. Allí el cielo está más cerca. Pero el camino es largo: id juntos y no os rindáis nunca.",
        "en": "When the sun came out, they found an old tree with a hole in it. Inside lived a very wise owl with round glasses.\n“Hoo, hoo,” said the owl, blinking. “To bring a star back to the sky, you must climb the Tallest Hill. Up there the sky is closer. But the path is long: go together, and never give up.”",
        "fr": fr("Quand le soleil revint, ils trouvèrent un vieil arbre creux. Dedans vivait une chouette très sage, avec des lunettes rondes.\n« Hou, hou, dit la chouette en clignant des yeux. Pour ramener une étoile dans le ciel, il faut grimper sur la Plus Haute Colline. Là-haut, le ciel est plus proche. Mais le chemin est long : allez-y ensemble et n'abandonnez jamais. »"),
        "de": "Als die Sonne wieder schien, fanden sie einen alten Baum mit einem Loch. Darin wohnte eine sehr kluge Eule mit einer runden Brille.\n„Schuhu, schuhu“, sagte die Eule und blinzelte. „Um einen Stern zum Himmel zurückzubringen, müsst ihr auf den Höchsten Hügel steigen. Dort ist der Himmel näher. Aber der Weg ist lang: Geht zusammen und gebt niemals auf.“",
        "it": "Quando tornò il sole, trovarono un vecchio albero con un buco. Dentro viveva una civetta molto saggia, con gli occhiali rotondi.\n«Uuh, uuh» disse la civetta, sbattendo le palpebre. «Per riportare una stella in cielo bisogna salire sulla Collina Più Alta. Lassù il cielo è più vicino. Ma la strada è lunga: andate insieme e non arrendetevi mai.»",
    },
    {  # 10 up the Tallest Hill
        "es": "Subieron y subieron por la Colina Más Alta. Pasaron junto a unos molinos de viento que giraban y giraban, y las nubes corrían por el cielo.\nA Lía le dolían los pies, así que Chispa la llevó en brazos un ratito. Lumi cantaba para darles ánimo:\n—¡Un pasito más, un pasito más, ya casi estamos!",
        "en": "Up and up they climbed the Tallest Hill. They passed windmills that turned and turned, and the clouds raced across the sky.\nLía's feet hurt, so Chispa carried her for a little while. Lumi sang to cheer them on:\n“One more step, one more step, we're nearly there!”",
        "fr": fr("Ils montèrent, montèrent sur la Plus Haute Colline. Ils passèrent près de moulins à vent qui tournaient, tournaient, et les nuages filaient dans le ciel.\nLía avait mal aux pieds, alors Chispa la porta un petit moment. Lumi chantait pour leur donner du courage :\n« Encore un petit pas, encore un petit pas, on y est presque ! »"),
        "de": "Sie stiegen höher und höher auf den Höchsten Hügel. Sie kamen an Windmühlen vorbei, die sich drehten und drehten, und die Wolken sausten über den Himmel.\nLía taten die Füße weh, deshalb trug Chispa sie ein Stückchen. Lumi sang, um ihnen Mut zu machen:\n„Noch ein Schritt, noch ein Schritt, wir sind fast da!“",
        "it": "Salirono e salirono sulla Collina Più Alta. Passarono accanto a mulini a vento che giravano e giravano, e le nuvole correvano nel cielo.\nA Lía facevano male i piedi, così Chispa la portò in braccio per un pezzetto. Lumi cantava per dare loro coraggio:\n«Ancora un passo, ancora un passo, ci siamo quasi!»",
    },
    {  # 11 at the top
        "es": "Por fin llegaron a la cima. Chispa tomó a Lumi con cuidado y voló hacia arriba, más y más alto. Pero el cielo estaba lejísimos y sus alitas eran pequeñas. Bajó muy cansado, resoplando.\n—No puedo, Lumi —dijo triste—. Soy demasiado pequeño.\nLumi le dio un besito en la nariz:\n—Lo has intentado, y eso es muy valiente.",
        "en": "At last they reached the top. Chispa held Lumi carefully and flew upwards, higher and higher. But the sky was ever so far away, and his wings were small. He came back down very tired, huffing and puffing.\n“I can't do it, Lumi,” he said sadly. “I'm too small.”\nLumi gave him a little kiss on the nose.\n“You tried, and that is very brave.”",
        "fr": fr("Enfin, ils arrivèrent au sommet. Chispa prit Lumi avec douceur et s'envola, de plus en plus haut. Mais le ciel était si loin, et ses ailes étaient si petites ! Il redescendit très fatigué, tout essoufflé.\n« Je n'y arrive pas, Lumi, dit-il tristement. Je suis trop petit. »\nLumi lui fit un bisou sur le nez :\n« Tu as essayé, et c'est très courageux. »"),
        "de": "Endlich kamen sie oben an. Chispa nahm Lumi vorsichtig und flog nach oben, höher und höher. Aber der Himmel war so weit weg, und seine Flügel waren klein. Ganz müde und schnaufend kam er wieder herunter.\n„Ich schaffe es nicht, Lumi“, sagte er traurig. „Ich bin zu klein.“\nLumi gab ihm ein Küsschen auf die Nase:\n„Du hast es versucht, und das ist sehr mutig.“",
        "it": "Finalmente arrivarono in cima. Chispa prese Lumi con delicatezza e volò verso l'alto, sempre più su. Ma il cielo era lontanissimo e le sue ali erano piccole. Tornò giù stanchissimo, sbuffando.\n«Non ce la faccio, Lumi» disse triste. «Sono troppo piccolo.»\nLumi gli diede un bacino sul naso:\n«Ci hai provato, ed è una cosa molto coraggiosa.»",
    },
    {  # 12 Lía's idea
        "es": "Entonces Lía tuvo una idea. Se quitó su bufanda roja, la ató a unos palitos y con un cordel hizo una cometa preciosa.\n—Lumi irá en la cometa —explicó—. Y tú, Chispa, soplarás tu aire calentito por debajo para que suba muy alto.\nChispa dio saltos de alegría. ¡Qué buena idea!",
        "en": "Then Lía had an idea. She took off her red scarf, tied it to some little sticks and, with a piece of string, made a beautiful kite.\n“Lumi will ride on the kite,” she explained. “And you, Chispa, will blow your warm air underneath, so it flies up high.”\nChispa jumped for joy. What a good idea!",
        "fr": fr("Alors Lía eut une idée. Elle enleva son écharpe rouge, l'attacha à de petits bâtons et, avec une ficelle, fabriqua un magnifique cerf-volant.\n« Lumi voyagera sur le cerf-volant, expliqua-t-elle. Et toi, Chispa, tu souffleras ton air tout chaud en dessous pour qu'il monte très haut. »\nChispa sauta de joie. Quelle bonne idée !"),
        "de": "Da hatte Lía eine Idee. Sie nahm ihren roten Schal ab, band ihn an ein paar Stöckchen und baute mit einer Schnur einen wunderschönen Flugdrachen.\n„Lumi fliegt auf dem Flugdrachen“, erklärte sie. „Und du, Chispa, pustest deine warme Luft darunter, damit er ganz hoch steigt.“\nChispa hüpfte vor Freude. Was für eine gute Idee!",
        "it": "Allora Lía ebbe un'idea. Si tolse la sciarpa rossa, la legò a qualche bastoncino e con uno spago costruì un bellissimo aquilone.\n«Lumi volerà sull'aquilone» spiegò. «E tu, Chispa, soffierai la tua aria calda qui sotto, così salirà altissimo.»\nChispa fece salti di gioia. Che bella idea!",
    },
    {  # 13 the kite rises
        "es": "Lumi se sentó en el centro de la cometa. Lía corrió con el cordel y Chispa sopló y sopló su aliento tibio: ¡fuuu, fuuu!\nLa cometa roja subió por el cielo de la tarde, entre chispitas doradas, cada vez más arriba. Lía soltó el cordel despacito.\n—¡Adiós, Lumi! —gritaron los dos.",
        "en": "Lumi sat in the middle of the kite. Lía ran with the string, and Chispa blew and blew his warm breath: whoosh, whoosh!\nThe red kite rose into the evening sky, among golden sparkles, higher and higher. Lía gently let go of the string.\n“Goodbye, Lumi!” they both called.",
        "fr": fr("Lumi s'assit au milieu du cerf-volant. Lía courut avec la ficelle, et Chispa souffla, souffla son haleine tiède : fouuu, fouuu !\nLe cerf-volant rouge monta dans le ciel du soir, parmi des étincelles dorées, toujours plus haut. Lía lâcha doucement la ficelle.\n« Au revoir, Lumi ! » crièrent-ils tous les deux."),
        "de": "Lumi setzte sich in die Mitte des Flugdrachens. Lía rannte mit der Schnur los, und Chispa pustete und pustete seinen warmen Atem: huuu, huuu!\nDer rote Flugdrache stieg in den Abendhimmel, zwischen goldenen Funken, immer höher hinauf. Lía ließ die Schnur ganz sanft los.\n„Tschüss, Lumi!“, riefen die beiden.",
        "it": "Lumi si sedette al centro dell'aquilone. Lía corse con lo spago e Chispa soffiò e soffiò il suo fiato tiepido: fuuu, fuuu!\nL'aquilone rosso salì nel cielo della sera, tra scintille dorate, sempre più in alto. Lía lasciò andare lo spago piano piano.\n«Ciao, Lumi!» gridarono insieme.",
    },
    {  # 14 Lumi shines again
        "es": "Arriba, Lumi encontró su sitio entre las demás estrellas. Respiró hondo y... ¡volvió a brillar, más fuerte que nunca! Todo el cielo se llenó de destellos, como si las estrellas aplaudieran.\nDesde la colina, Chispa y Lía se abrazaron. Juntos habían conseguido lo que ninguno de los dos podía hacer solo.",
        "en": "Up above, Lumi found her place among the other stars. She took a deep breath and... she shone again, brighter than ever! The whole sky filled with twinkles, as if the stars were clapping.\nOn the hill, Chispa and Lía hugged each other. Together they had done what neither of them could do alone.",
        "fr": fr("Là-haut, Lumi retrouva sa place parmi les autres étoiles. Elle prit une grande inspiration et... elle se remit à briller, plus fort que jamais ! Tout le ciel se remplit de scintillements, comme si les étoiles applaudissaient.\nSur la colline, Chispa et Lía se serrèrent dans les bras. Ensemble, ils avaient réussi ce qu'aucun des deux n'aurait pu faire seul."),
        "de": "Oben fand Lumi ihren Platz zwischen den anderen Sternen. Sie holte tief Luft und ... leuchtete wieder, heller als je zuvor! Der ganze Himmel füllte sich mit Funkeln, als ob die Sterne klatschten.\nAuf dem Hügel umarmten sich Chispa und Lía. Zusammen hatten sie geschafft, was keiner von beiden allein gekonnt hätte.",
        "it": "Lassù, Lumi ritrovò il suo posto tra le altre stelle. Fece un respiro profondo e... tornò a brillare, più forte che mai! Tutto il cielo si riempì di scintillii, come se le stelle applaudissero.\nSulla collina, Chispa e Lía si abbracciarono. Insieme erano riusciti a fare quello che nessuno dei due poteva fare da solo.",
    },
    {  # 15 home under the stars
        "es": "Esa noche, Lía y Chispa se quedaron dormidos en el jardín, bajo el cielo estrellado. Chispa roncaba bajito y hacía nubecitas de humo: zzz, zzz.\nEn lo alto, una estrella dorada les guiñó un ojo. Era Lumi, que les daba las gracias. Y desde entonces, cada noche, brilla un poquito más para ellos.\nFin.",
        "en": "That night Lía and Chispa fell asleep in the garden, under the starry sky. Chispa snored softly and puffed little clouds of smoke: zzz, zzz.\nHigh above, a golden star winked at them. It was Lumi, saying thank you. And ever since, every night, she shines a little brighter, just for them.\nThe end.",
        "fr": fr("Ce soir-là, Lía et Chispa s'endormirent dans le jardin, sous le ciel étoilé. Chispa ronflait tout doucement et faisait de petits nuages de fumée : zzz, zzz.\nTout là-haut, une étoile dorée leur fit un clin d'œil. C'était Lumi, qui leur disait merci. Et depuis, chaque nuit, elle brille un petit peu plus fort, rien que pour eux.\nFin."),
        "de": "In dieser Nacht schliefen Lía und Chispa im Garten unter dem Sternenhimmel ein. Chispa schnarchte leise und machte kleine Rauchwölkchen: zzz, zzz.\nHoch oben zwinkerte ihnen ein goldener Stern zu. Das war Lumi, die Danke sagte. Und seitdem leuchtet sie jede Nacht ein kleines bisschen heller, nur für die beiden.\nEnde.",
        "it": "Quella notte Lía e Chispa si addormentarono in giardino, sotto il cielo stellato. Chispa russava piano piano e faceva nuvolette di fumo: zzz, zzz.\nLassù in alto, una stella dorata fece loro l'occhiolino. Era Lumi, che diceva grazie. E da allora, ogni notte, brilla un pochino di più, solo per loro.\nFine.",
    },
]


def word_count(text):
    return len([w for w in text.replace("—", " ").split() if any(c.isalnum() for c in w)])


def speech_text(text, lang):
    """The text as the narrator reads it: quotes and dashes become pauses, snores are left out."""
    t = text.replace("zzz, zzz", "")
    for ch in "«»“”„—":
        t = t.replace(ch, ", " if ch == "—" else " ")
    t = t.replace(NB, " ").replace("...", ", ").replace("...", ", ")
    # all-capital sound words would be spelled out letter by letter
    t = " ".join(w.lower() if w.strip("¡!.,").isupper() and len(w.strip("¡!.,")) > 2 else w for w in t.split(" "))
    lines = [ln.strip(" ,") for ln in t.split("\n")]
    return "\n".join(ln for ln in lines if ln)


def narration_file(scene_number):
    return "scene%d.mp3" % scene_number


if __name__ == "__main__":
    for i, s in enumerate(SCENES, 1):
        print(i, {l: word_count(s[l]) for l in LANGS})
