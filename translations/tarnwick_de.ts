<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>(c) 2026 the Tarnwick developers</source>
        <translation>(c) 2026 die Tarnwick-Entwickler</translation>
    </message>
    <message>
        <source>Soundtrack by Low Tide Syndicate:</source>
        <translation>Musik von Low Tide Syndicate:</translation>
    </message>
</context>
<context>
    <name>CLoadGameDialog</name>
    <message>
        <source>You can&apos;t load a profile, 
since there are no saved profiles.</source>
        <translation>Du kannst kein Profil laden,
es gibt noch keine gespeicherten Profile.</translation>
    </message>
    <message>
        <source>You can&apos;t delete this profile.
At least one profile must be present</source>
        <translation>Du kannst dieses Profil nicht löschen.
Mindestens ein Profil muss bleiben.</translation>
    </message>
    <message>
        <source>Delete selected profile?</source>
        <translation>Gewähltes Profil löschen?</translation>
    </message>
    <message>
        <source>Profile deleted.</source>
        <translation>Profil gelöscht.</translation>
    </message>
    <message>
        <source>The trade journal of the profile &quot;%1&quot; could not be read completely:
%2.

The game goes on with what could be read; the next save writes the journal anew.</source>
        <translation>Das Handelsbuch des Profils „%1“ konnte nicht vollständig gelesen werden:
%2.

Das Spiel geht mit dem Lesbaren weiter; beim nächsten Speichern wird das Handelsbuch neu geschrieben.</translation>
    </message>
</context>
<context>
    <name>CNewGameDialog</name>
    <message>
        <source>Error:
Invalid nickname entered.</source>
        <translation>Fehler:
Ungültiger Name eingegeben.</translation>
    </message>
    <message>
        <source>A profile with this name already exists!

Overwrite it?</source>
        <translation>Ein Profil mit diesem Namen gibt es schon!

Überschreiben?</translation>
    </message>
    <message>
        <source>Your new game could not be saved:</source>
        <translation>Dein neues Spiel konnte nicht gespeichert werden:</translation>
    </message>
    <message>
        <source>You can play on and try the Save Game command later.</source>
        <translation>Du kannst weiterspielen und es später mit „Spiel speichern“ erneut versuchen.</translation>
    </message>
    <message>
        <source>Quit Tarnwick?</source>
        <translation>Tarnwick beenden?</translation>
    </message>
    <message>
        <source>The daily challenge could not be fetched.</source>
        <translation>Die Tagesaufgabe konnte nicht abgerufen werden.</translation>
    </message>
</context>
<context>
    <name>CSettingsDialog</name>
    <message>
        <source>The settings could not be saved to &quot;Tarnwick.ini&quot;.
They apply until the game ends.</source>
        <translation>Die Einstellungen konnten nicht in „Tarnwick.ini“ gespeichert werden.
Sie gelten bis zum Ende des Spiels.</translation>
    </message>
</context>
<context>
    <name>CTarnwickDlg</name>
    <message>
        <source>The night&apos;s clock: day and beat. One day is one real hour.
The city moves when your mouse does: keep it moving
over this window and the clock runs, prices drift and
the streets stir. Leave it still and the window stands
still, but the hours do not wait for you.</source>
        <translation>Die Uhr der Nacht: Tag und Takt. Ein Tag ist eine echte Stunde.
Die Stadt bewegt sich, wenn deine Maus es tut: Bewege sie
über diesem Fenster, und die Uhr läuft, die Preise treiben
und die Straßen erwachen. Hältst du still, steht das Fenster
still, doch die Stunden warten nicht auf dich.</translation>
    </message>
    <message>
        <source>Volume : %1%</source>
        <translation>Lautstärke %1%</translation>
    </message>
    <message>
        <source>Cash : $%1</source>
        <translation>Bargeld : $%1</translation>
    </message>
    <message>
        <source>Bank account : $%1</source>
        <translation>Bankkonto : $%1</translation>
    </message>
    <message>
        <source>Debt : $%1</source>
        <translation>Schulden : $%1</translation>
    </message>
    <message>
        <source>Score : %1 points</source>
        <translation>Punkte : %1</translation>
    </message>
    <message>
        <source>Rank : %1 (%2)</source>
        <translation>Rang : %1 (%2)</translation>
    </message>
    <message>
        <source>Inventory (%1/%2):</source>
        <translation>Lager (%1/%2):</translation>
    </message>
    <message>
        <source>Health (%1/100):</source>
        <translation>Gesundheit (%1/100):</translation>
    </message>
    <message>
        <source>Bankruptcy (%1%):</source>
        <translation>Pleitegefahr (%1%):</translation>
    </message>
    <message>
        <source>Nickname : %1</source>
        <translation>Name : %1</translation>
    </message>
    <message>
        <source>Crime rating : %1</source>
        <translation>Gefahr : %1</translation>
    </message>
    <message>
        <source>The settings could not be saved to &quot;Tarnwick.ini&quot;.</source>
        <translation>Die Einstellungen konnten nicht in „Tarnwick.ini“ gespeichert werden.</translation>
    </message>
    <message>
        <source>Game is paused.
Press OK to continue...</source>
        <translation>Das Spiel ist angehalten.
Drücke OK, um weiterzuspielen...</translation>
    </message>
    <message>
        <source>Start new game?
(Current game will not be saved)</source>
        <translation>Neues Spiel beginnen?
(Das laufende Spiel wird nicht gespeichert)</translation>
    </message>
    <message>
        <source>Abbandon current game and load a different one?
(Current game will not be saved)</source>
        <translation>Dieses Spiel aufgeben und ein anderes laden?
(Das laufende Spiel wird nicht gespeichert)</translation>
    </message>
    <message>
        <source>Game saved for : %1</source>
        <translation>Spiel gespeichert für : %1</translation>
    </message>
    <message>
        <source>The game could not be saved:</source>
        <translation>Das Spiel konnte nicht gespeichert werden:</translation>
    </message>
    <message>
        <source>Your last saved game is unchanged.</source>
        <translation>Dein zuletzt gespeichertes Spiel ist unverändert.</translation>
    </message>
    <message>
        <source>Current profile has been saved.</source>
        <translation>Das aktuelle Profil wurde gespeichert.</translation>
    </message>
    <message>
        <source>Exit anyway?</source>
        <translation>Trotzdem beenden?</translation>
    </message>
    <message>
        <source>Exit game?</source>
        <translation>Spiel beenden?</translation>
    </message>
    <message>
        <source>Save current profile?</source>
        <translation>Aktuelles Profil speichern?</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>&amp;Minimieren</translation>
    </message>
    <message>
        <source>&amp;Close	Alt+F4</source>
        <translation>&amp;Schließen	Alt+F4</translation>
    </message>
    <message>
        <source>&amp;About Tarnwick...</source>
        <translation>Ü&amp;ber Tarnwick...</translation>
    </message>
    <message>
        <source>The hall of fame&apos;s file could not be used as it is:
%1.</source>
        <translation>Die Datei der Ruhmeshalle ließ sich so nicht verwenden:
%1.</translation>
    </message>
    <message>
        <source>daily challenge of %1: over</source>
        <translation>Tagesaufgabe vom %1: vorbei</translation>
    </message>
    <message>
        <source>daily challenge of %1: %2:%3 left</source>
        <translation>Tagesaufgabe vom %1: noch %2:%3</translation>
    </message>
    <message>
        <source>The daily challenge of %1 is over.

Your score: %2 (%3)

Submit it to the online ranking now? Your game goes on either way, as a game of its own.</source>
        <translation>Die Tagesaufgabe vom %1 ist vorbei.

Deine Punktzahl: %2 (%3)

Jetzt an die Online-Rangliste senden? Dein Spiel geht so oder so weiter, als gewöhnliches Spiel.</translation>
    </message>
    <message>
        <source>Start today&apos;s daily challenge as a new game?
(Current game will not be saved)</source>
        <translation>Die heutige Tagesaufgabe als neues Spiel beginnen?
(Das laufende Spiel wird nicht gespeichert)</translation>
    </message>
    <message>
        <source>The daily challenge of %1 ended with this lost game.

Your score: %2 (%3)

Submit it to the online ranking now?</source>
        <translation>Die Tagesaufgabe vom %1 endet mit diesem verlorenen Spiel.

Deine Punktzahl: %2 (%3)

Jetzt an die Online-Rangliste senden?</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Location and time info</source>
        <translation>Ort und Zeit</translation>
    </message>
    <message>
        <source>Choose your location :</source>
        <translation>Ort wählen :</translation>
    </message>
    <message>
        <source>Marketplace</source>
        <translation>Marktplatz</translation>
    </message>
    <message>
        <source>Item name </source>
        <translation>Ware </translation>
    </message>
    <message>
        <source>QTY</source>
        <translation>Stk.</translation>
    </message>
    <message>
        <source>Price ($)</source>
        <translation>Preis ($)</translation>
    </message>
    <message>
        <source>Buy</source>
        <translation>Kauf</translation>
    </message>
    <message>
        <source>Sell</source>
        <translation>Ver-
kauf</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>Nut-
zen</translation>
    </message>
    <message>
        <source>Inventory</source>
        <translation>Lager</translation>
    </message>
    <message>
        <source>Price paid ($)</source>
        <translation>Kaufpreis ($)</translation>
    </message>
    <message>
        <source>Profile info</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Pause the game</source>
        <translation>Spiel anhalten</translation>
    </message>
    <message>
        <source>News</source>
        <translation>Nachrichten</translation>
    </message>
    <message>
        <source>Powerups</source>
        <translation>Ausrüstung</translation>
    </message>
    <message>
        <source>X2005 Athletic Wear ($500)</source>
        <translation>X2005-Sportanzug ($500)</translation>
    </message>
    <message>
        <source>Kevlar Suit ($1500)</source>
        <translation>Kevlar-Anzug ($1500)</translation>
    </message>
    <message>
        <source>Y34 Military Wear ($4000)</source>
        <translation>Y34-Kampfanzug ($4000)</translation>
    </message>
    <message>
        <source>Soundtrack</source>
        <translation>Musik</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Buy!</source>
        <translation>Kaufen!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Quantity :</source>
        <translation>Menge :</translation>
    </message>
    <message>
        <source>Sell!</source>
        <translation>Verkaufen!</translation>
    </message>
    <message>
        <source>Account information</source>
        <translation>Kontoübersicht</translation>
    </message>
    <message>
        <source>Current bank rates</source>
        <translation>Aktuelle Zinssätze</translation>
    </message>
    <message>
        <source>Select amount :</source>
        <translation>Betrag :</translation>
    </message>
    <message>
        <source>Deposit</source>
        <translation>Einzahlen</translation>
    </message>
    <message>
        <source>Withdraw</source>
        <translation>Abheben</translation>
    </message>
    <message>
        <source>Request loan</source>
        <translation>Kredit nehmen</translation>
    </message>
    <message>
        <source>Pay loan</source>
        <translation>Kredit tilgen</translation>
    </message>
    <message>
        <source>Exit account manager</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Incident</source>
        <translation>Zwischenfall</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Fliehen</translation>
    </message>
    <message>
        <source>Fight</source>
        <translation>Kämpfen</translation>
    </message>
    <message>
        <source>Bribe</source>
        <translation>Bestechen</translation>
    </message>
    <message>
        <source>Drop and Run</source>
        <translation>Abwerfen und fliehen</translation>
    </message>
    <message>
        <source>Surrender</source>
        <translation>Aufgeben</translation>
    </message>
    <message>
        <source>Please enter your nickname :</source>
        <translation>Dein Spielername :</translation>
    </message>
    <message>
        <source>Start new game</source>
        <translation>Neues Spiel</translation>
    </message>
    <message>
        <source>Load game</source>
        <translation>Spiel laden</translation>
    </message>
    <message>
        <source>Exit game</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Delete selected profile</source>
        <translation>Gewähltes Profil löschen</translation>
    </message>
    <message>
        <source>Load selected profile</source>
        <translation>Profil laden</translation>
    </message>
    <message>
        <source>Gameplay</source>
        <translation>Spielablauf</translation>
    </message>
    <message>
        <source>Show separate items, if the items were purchased with different prices.</source>
        <translation>Waren mit verschiedenen Kaufpreisen getrennt anzeigen.</translation>
    </message>
    <message>
        <source>Display warning messages inside the game.</source>
        <translation>Warnungen im Spiel anzeigen.</translation>
    </message>
    <message>
        <source>Automaticly save player profile on Exit.</source>
        <translation>Profil beim Beenden automatisch speichern.</translation>
    </message>
    <message>
        <source>Automaticly check for updates, online.</source>
        <translation>Automatisch online nach Updates suchen.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Player statistics</source>
        <translation>Spielerstatistik</translation>
    </message>
    <message>
        <source>Total trades : </source>
        <translation>Geschäfte : </translation>
    </message>
    <message>
        <source>Total items sold :</source>
        <translation>Verkaufte Waren :</translation>
    </message>
    <message>
        <source>Total trades with profit :</source>
        <translation>Mit Gewinn :</translation>
    </message>
    <message>
        <source>Total trades with loss :</source>
        <translation>Mit Verlust :</translation>
    </message>
    <message>
        <source>Total incindents :</source>
        <translation>Zwischenfälle :</translation>
    </message>
    <message>
        <source>Succesfully solved :</source>
        <translation>Davon gemeistert :</translation>
    </message>
    <message>
        <source>Load count :</source>
        <translation>Ladevorgänge :</translation>
    </message>
    <message>
        <source>Efficiency : </source>
        <translation>Effizienz : </translation>
    </message>
    <message>
        <source>About Tarnwick</source>
        <translation>Über Tarnwick</translation>
    </message>
    <message>
        <source>Buy item from Marketplace</source>
        <translation>Ware auf dem Marktplatz kaufen</translation>
    </message>
    <message>
        <source>Game Settings</source>
        <translation>Spieleinstellungen</translation>
    </message>
    <message>
        <source>Sell item</source>
        <translation>Ware verkaufen</translation>
    </message>
    <message>
        <source>Your bank account</source>
        <translation>Dein Bankkonto</translation>
    </message>
    <message>
        <source>New game</source>
        <translation>Neues Spiel</translation>
    </message>
    <message>
        <source>Load game (profile)</source>
        <translation>Spiel laden (Profil)</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>[An incident has occured...]</source>
        <translation>[Ein Zwischenfall...]</translation>
    </message>
    <message>
        <source>Daily challenge</source>
        <translation>Tagesaufgabe</translation>
    </message>
</context>
<context>
    <name>Formats</name>
    <message>
        <source>Available balance: $%d</source>
        <translation>Kontostand: $%d</translation>
    </message>
    <message>
        <source>Loan amount: $%d</source>
        <translation>Kreditsumme: $%d</translation>
    </message>
    <message>
        <source>Available cash: $%d</source>
        <translation>Bargeld: $%d</translation>
    </message>
    <message>
        <source>Interest rate for deposits : %d%%</source>
        <translation>Zinssatz für Guthaben: %d%%</translation>
    </message>
    <message>
        <source>Interest rate for loans : %d%%</source>
        <translation>Zinssatz für Kredite: %d%%</translation>
    </message>
    <message>
        <source>Error:
You can&apos;t deposit more then your available cash balance.
You can deposit up to $%d</source>
        <translation>Fehler:
Du kannst nicht mehr einzahlen, als du an Bargeld hast.
Du kannst bis zu $%d einzahlen.</translation>
    </message>
    <message>
        <source>You have succesfully deposited $%d to your bank account.</source>
        <translation>Du hast $%d auf dein Bankkonto eingezahlt.</translation>
    </message>
    <message>
        <source>Error:
You can&apos;t withdraw more then your available account balance.
You can withdraw up to $%d.

Tip: If you need more money, you can request a loan.</source>
        <translation>Fehler:
Du kannst nicht mehr abheben, als auf deinem Konto ist.
Du kannst bis zu $%d abheben.

Tipp: Wenn du mehr Geld brauchst, kannst du einen Kredit nehmen.</translation>
    </message>
    <message>
        <source>You have succesfully withdrawn $%d from your bank account.</source>
        <translation>Du hast $%d von deinem Bankkonto abgehoben.</translation>
    </message>
    <message>
        <source>Warning:
Your total debt, can&apos;t be more the half your available money (cash + bank account).
A loan of only $%d was granted to you.</source>
        <translation>Warnung:
Deine Schulden dürfen nicht mehr als die Hälfte deines Geldes (Bargeld + Bankkonto) betragen.
Dir wurde nur ein Kredit von $%d gewährt.</translation>
    </message>
    <message>
        <source>Error:
You don&apos;t have enough money in your bank account.
You can pay off, up to $%d from your loan.</source>
        <translation>Fehler:
Auf deinem Bankkonto ist nicht genug Geld.
Du kannst bis zu $%d deines Kredits tilgen.</translation>
    </message>
    <message>
        <source>You have succesfully paid off $%d from your loan.</source>
        <translation>Du hast $%d deines Kredits getilgt.</translation>
    </message>
    <message>
        <source>Day %d @%d beats</source>
        <translation>Tag %d, Takt %d</translation>
    </message>
    <message>
        <source>[%s] Prices for %s&apos;s dropped to a minimum.</source>
        <translation>[%s] Die Preise für %s sind auf dem Tiefstand.</translation>
    </message>
    <message>
        <source>[%s] Prices for %s&apos;s have raised to a maximum.</source>
        <translation>[%s] Die Preise für %s sind auf dem Höchststand.</translation>
    </message>
    <message>
        <source>Bank interest rates for deposits and loans changed to : %d%% / %d%%</source>
        <translation>Neue Zinssätze der Bank für Guthaben und Kredite : %d%% / %d%%</translation>
    </message>
    <message>
        <source>Your health (%d/100):</source>
        <translation>Gesundheit (%d/100):</translation>
    </message>
    <message>
        <source>Opponent health (%d/100):</source>
        <translation>Gegner (%d/100):</translation>
    </message>
    <message>
        <source>You are hit and loose %d%% health</source>
        <translation>Du wirst getroffen und verlierst %d%% Gesundheit</translation>
    </message>
    <message>
        <source>You hit your opponent and he looses %d%% health</source>
        <translation>Du triffst deinen Gegner, er verliert %d%% Gesundheit</translation>
    </message>
    <message>
        <source>Your are required $%d bribe.
Do you want to offer this bribe amount?</source>
        <translation>Von dir werden $%d Bestechungsgeld verlangt.
Willst du diesen Betrag anbieten?</translation>
    </message>
    <message>
        <source>%d minutes ago</source>
        <translation>vor %d Minuten</translation>
    </message>
    <message>
        <source>%d days ago</source>
        <translation>vor %d Tagen</translation>
    </message>
    <message>
        <source>Best seen: $%d at %s, %s</source>
        <translation>Bester Preis: $%d in %s, %s</translation>
    </message>
    <message>
        <source>The profile &quot;%s&quot; cannot be loaded:
%s.

The game will now quit</source>
        <translation>Das Profil „%s“ kann nicht geladen werden:
%s.

Das Spiel wird jetzt beendet.</translation>
    </message>
    <message>
        <source>The profile &quot;%s&quot; was not deleted:
%s.</source>
        <translation>Das Profil „%s“ wurde nicht gelöscht:
%s.</translation>
    </message>
    <message>
        <source>The profile &quot;%s&quot; was not deleted completely:
the folder &quot;%s&quot; is still there.</source>
        <translation>Das Profil „%s“ wurde nicht vollständig gelöscht:
der Ordner „%s“ ist noch da.</translation>
    </message>
    <message>
        <source>%lld ( -%lld score points )</source>
        <translation>%lld ( -%lld Punkte )</translation>
    </message>
    <message>
        <source>Your inventory is full!
You can&apos;t hold more then %d items.
Sell or use some items
before you can buy new ones.</source>
        <translation>Dein Lager ist voll!
Du kannst nicht mehr als %d Stück tragen.
Verkaufe oder benutze erst etwas,
bevor du Neues kaufst.</translation>
    </message>
    <message>
        <source>INFO : You can buy up to %d items.</source>
        <translation>INFO : Maximal %d Stück.</translation>
    </message>
    <message>
        <source>ERROR : Invalid quantity entered 
You can buy up to %d items</source>
        <translation>FEHLER : Ungültige Menge eingegeben
Du kannst bis zu %d Stück kaufen</translation>
    </message>
    <message>
        <source>%d item(s) purchased succesfully!</source>
        <translation>%d Stück gekauft!</translation>
    </message>
    <message>
        <source>INFO : You can sell up to %d items.</source>
        <translation>INFO : Maximal %d Stück.</translation>
    </message>
    <message>
        <source>ERROR : Invalid quantity entered 
You can sell up to %d items</source>
        <translation>FEHLER : Ungültige Menge eingegeben
Du kannst bis zu %d Stück verkaufen</translation>
    </message>
    <message>
        <source>Chance of making a profit on this : %lld%%</source>
        <translation>Gewinnchance hierfür : %lld%%</translation>
    </message>
    <message>
        <source>[You can sell for +$%lld profit.]</source>
        <translation>[Verkauf bringt +$%lld Gewinn.]</translation>
    </message>
    <message>
        <source>[You can sell for -$%lld profit.]</source>
        <translation>[Verkauf bringt $%lld Verlust.]</translation>
    </message>
    <message>
        <source>$%d protection fee has been deducted from your account.</source>
        <translation>$%d Schutzgeld wurden von deinem Konto abgebucht.</translation>
    </message>
    <message>
        <source>The game data cannot be used:
%s.

The game will now quit</source>
        <translation>Die Spieldaten sind nicht verwendbar:
%s.

Das Spiel wird jetzt beendet.</translation>
    </message>
    <message>
        <source>The transfer failed (%s).</source>
        <translation>Die Übertragung ist fehlgeschlagen (%s).</translation>
    </message>
    <message>
        <source>Your statistics were submitted. You are number %lld of %lld on the online ranking.</source>
        <translation>Deine Statistik wurde übermittelt. Du bist Nummer %lld von %lld in der Online-Rangliste.</translation>
    </message>
    <message>
        <source>The ranking server refused them (HTTP status %lld).</source>
        <translation>Der Ranglisten-Server hat sie abgelehnt (HTTP-Status %lld).</translation>
    </message>
    <message>
        <source>The file &quot;%s&quot; does not hold a valid ranking key, so your statistics were not sent.
This key proves that your nickname on the online ranking is yours. Put back a copy of the file if you have one; if you remove the file, a new key is made, and your nickname on the online ranking cannot be used with it.</source>
        <translation>Die Datei „%s“ enthält keinen gültigen Ranglisten-Schlüssel, deine Statistik wurde daher nicht gesendet.
Dieser Schlüssel beweist, dass dein Name in der Online-Rangliste dir gehört. Lege eine Kopie der Datei zurück, falls du eine hast; entfernst du die Datei, entsteht ein neuer Schlüssel, und dein Name in der Online-Rangliste ist damit nicht mehr nutzbar.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; is not a regular file (it is a link, a folder or a device), so your statistics were not sent. Nothing was changed.</source>
        <translation>„%s“ ist keine gewöhnliche Datei (sondern ein Link, ein Ordner oder ein Gerät), deine Statistik wurde daher nicht gesendet. Nichts wurde verändert.</translation>
    </message>
    <message>
        <source>The file &quot;%s&quot; cannot be read, so your statistics were not sent.</source>
        <translation>Die Datei „%s“ ist nicht lesbar, deine Statistik wurde daher nicht gesendet.</translation>
    </message>
    <message>
        <source>No ranking key could be saved to the file &quot;%s&quot;, so your statistics were not sent.</source>
        <translation>In der Datei „%s“ konnte kein Ranglisten-Schlüssel gespeichert werden, deine Statistik wurde daher nicht gesendet.</translation>
    </message>
    <message>
        <source>The ranking server has no daily challenge to give (HTTP status %lld).</source>
        <translation>Der Ranglisten-Server hat keine Tagesaufgabe (HTTP-Status %lld).</translation>
    </message>
</context>
<context>
    <name>HallOfFameWindow</name>
    <message>
        <source>Hall of fame</source>
        <translation>Ruhmeshalle</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Platz</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Score</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Rank</source>
        <translation>Rang</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>No game has been finished in this game folder yet.</source>
        <translation>In diesem Spielordner wurde noch kein Spiel beendet.</translation>
    </message>
</context>
<context>
    <name>Keys</name>
    <message>
        <source>Buy the selected marketplace item</source>
        <translation>Die gewählte Ware vom Marktplatz kaufen</translation>
    </message>
    <message>
        <source>Sell the selected inventory item</source>
        <translation>Die gewählte Ware aus dem Lager verkaufen</translation>
    </message>
    <message>
        <source>Use the selected inventory item</source>
        <translation>Die gewählte Ware aus dem Lager benutzen</translation>
    </message>
    <message>
        <source>Buy the X2005 Athletic Wear</source>
        <translation>X2005-Sportanzug kaufen</translation>
    </message>
    <message>
        <source>Buy the Kevlar Suit</source>
        <translation>Kevlar-Anzug kaufen</translation>
    </message>
    <message>
        <source>Buy the Y34 Military Wear</source>
        <translation>Y34-Kampfanzug kaufen</translation>
    </message>
    <message>
        <source>About the X2005 Athletic Wear</source>
        <translation>Über den X2005-Sportanzug</translation>
    </message>
    <message>
        <source>About the Kevlar Suit</source>
        <translation>Über den Kevlar-Anzug</translation>
    </message>
    <message>
        <source>About the Y34 Military Wear</source>
        <translation>Über den Y34-Kampfanzug</translation>
    </message>
    <message>
        <source>Pause the game</source>
        <translation>Spiel anhalten</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 … %2: travel to a location by its place in this list</source>
        <translation>%1 … %2: zu einem Ort nach seiner Stelle in dieser Liste reisen</translation>
    </message>
</context>
<context>
    <name>Menus</name>
    <message>
        <source>&amp;Game</source>
        <translation>&amp;Spiel</translation>
    </message>
    <message>
        <source>New Game</source>
        <translation>Neues Spiel</translation>
    </message>
    <message>
        <source>&amp;Load Game</source>
        <translation>Spiel &amp;laden</translation>
    </message>
    <message>
        <source>&amp;Save Game</source>
        <translation>Spiel &amp;speichern</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Statistics</source>
        <translation>S&amp;tatistik</translation>
    </message>
    <message>
        <source>&amp;View Statistics</source>
        <translation>Statistik &amp;anzeigen</translation>
    </message>
    <message>
        <source>&amp;Submit statistics (to the online ranking page)</source>
        <translation>Statistik an die Online-Rangliste &amp;senden</translation>
    </message>
    <message>
        <source>View online statistics</source>
        <translation>Online-Statistik ansehen</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>&amp;Aktionen</translation>
    </message>
    <message>
        <source>&amp;Manage bank account</source>
        <translation>&amp;Bankkonto verwalten</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Game Manual</source>
        <translation>Spiel&amp;anleitung</translation>
    </message>
    <message>
        <source>Visit the discussion forums</source>
        <translation>Diskussionsforen besuchen</translation>
    </message>
    <message>
        <source>Visit the game homepage</source>
        <translation>Website des Spiels besuchen</translation>
    </message>
    <message>
        <source>About Tarnwick ...</source>
        <translation>Über Tarnwick ...</translation>
    </message>
    <message>
        <source>&amp;Hall of fame</source>
        <translation>&amp;Ruhmeshalle</translation>
    </message>
    <message>
        <source>&amp;Trade journal</source>
        <translation>&amp;Handelsbuch</translation>
    </message>
    <message>
        <source>&amp;Daily challenge</source>
        <translation>&amp;Tagesaufgabe</translation>
    </message>
</context>
<context>
    <name>Rules</name>
    <message>
        <source>Error:
Invalid amound entered.</source>
        <translation>Fehler:
Ungültiger Betrag eingegeben.</translation>
    </message>
    <message>
        <source>Warning:
Your total debt, can&apos;t be more the half your available money (cash + bank account).
You can&apos;t request a loan at this time.</source>
        <translation>Warnung:
Deine Schulden dürfen nicht mehr als die Hälfte deines Geldes (Bargeld + Bankkonto) betragen.
Du kannst im Moment keinen Kredit bekommen.</translation>
    </message>
    <message>
        <source>Congratulations!
You have received your requested loan.

Warning : If your debt amount will equal your total available money,
you will go bankrupt and loose the game.

You can track this in the bankruptcy indicator, on the main screen.</source>
        <translation>Glückwunsch!
Du hast den gewünschten Kredit erhalten.

Warnung : Wenn deine Schulden so hoch sind wie dein gesamtes Geld,
bist du pleite und hast das Spiel verloren.

Das zeigt dir die Pleite-Anzeige im Hauptfenster.</translation>
    </message>
    <message>
        <source>You don&apos;t have any debts to pay off.</source>
        <translation>Du hast keine Schulden zu tilgen.</translation>
    </message>
    <message>
        <source>A thug approaches you...</source>
        <translation>Ein Schläger kommt auf dich zu...</translation>
    </message>
    <message>
        <source>A police agent has stopped you...</source>
        <translation>Ein Polizist hält dich an...</translation>
    </message>
    <message>
        <source>A junkie stops you...</source>
        <translation>Ein Junkie hält dich auf...</translation>
    </message>
    <message>
        <source>A dealer is approaching you...</source>
        <translation>Ein Dealer kommt auf dich zu...</translation>
    </message>
    <message>
        <source>A mob guy stopped you...</source>
        <translation>Ein Mafioso stellt dich...</translation>
    </message>
    <message>
        <source>You were seriously injured and lost your life.</source>
        <translation>Du wurdest schwer verletzt und hast dein Leben verloren.</translation>
    </message>
    <message>
        <source>Your opponent decided to leave...</source>
        <translation>Dein Gegner hat beschlossen zu gehen...</translation>
    </message>
    <message>
        <source>You have defeated your opponent!</source>
        <translation>Du hast deinen Gegner besiegt!</translation>
    </message>
    <message>
        <source>The incident has ended.</source>
        <translation>Der Zwischenfall ist vorbei.</translation>
    </message>
    <message>
        <source>You choose to run. You get away</source>
        <translation>Du rennst los. Du entkommst</translation>
    </message>
    <message>
        <source>You ran away succesfully!</source>
        <translation>Du bist entkommen!</translation>
    </message>
    <message>
        <source>You choose to run. You didn&apos;t get away</source>
        <translation>Du rennst los. Du entkommst nicht</translation>
    </message>
    <message>
        <source>Bribe</source>
        <translation>Bestechung</translation>
    </message>
    <message>
        <source>This was not the right answer.</source>
        <translation>Das war nicht die richtige Antwort.</translation>
    </message>
    <message>
        <source>Your bribe has been accepted.</source>
        <translation>Dein Bestechungsgeld wurde angenommen.</translation>
    </message>
    <message>
        <source>You don&apos;t have enough money.</source>
        <translation>Du hast nicht genug Geld.</translation>
    </message>
    <message>
        <source>Your opponent has taken whatever you got.</source>
        <translation>Dein Gegner hat dir alles abgenommen.</translation>
    </message>
    <message>
        <source>If you surrender, you will become bankrupt
and loose the game.</source>
        <translation>Wenn du aufgibst, bist du pleite
und verlierst das Spiel.</translation>
    </message>
    <message>
        <source>You have decided to surrender.</source>
        <translation>Du hast beschlossen aufzugeben.</translation>
    </message>
    <message>
        <source>Your opponent takes half your cash.</source>
        <translation>Dein Gegner nimmt dir die Hälfte deines Bargelds ab.</translation>
    </message>
    <message>
        <source>Your opponent takes your powerups.</source>
        <translation>Dein Gegner nimmt dir deine Ausrüstung ab.</translation>
    </message>
    <message>
        <source>Your opponent : I would have expected at least $200.</source>
        <translation>Dein Gegner : Ich hätte mindestens $200 erwartet.</translation>
    </message>
    <message>
        <source>You have choosen to surender.
The incident has ended.</source>
        <translation>Du hast aufgegeben.
Der Zwischenfall ist vorbei.</translation>
    </message>
    <message>
        <source>Drop all your items and run?</source>
        <translation>Alle Waren abwerfen und fliehen?</translation>
    </message>
    <message>
        <source>You drop all you items and get away.</source>
        <translation>Du wirfst alle Waren ab und entkommst.</translation>
    </message>
    <message>
        <source>Error No : TK-002 occured.
Please report it to : </source>
        <translation>Fehler Nr. : TK-002 ist aufgetreten.
Bitte melde ihn an : </translation>
    </message>
    <message>
        <source>This is not an option!</source>
        <translation>Das ist keine Option!</translation>
    </message>
    <message>
        <source>You have used one [XMax NRG] and gained +2% health</source>
        <translation>Du hast ein [XMax NRG] benutzt und +2% Gesundheit gewonnen</translation>
    </message>
    <message>
        <source>You have used one [X400 Steroids] and gained +5% health</source>
        <translation>Du hast ein [X400 Steroids] benutzt und +5% Gesundheit gewonnen</translation>
    </message>
    <message>
        <source>You have used one [Xetonine] and gained +20% health</source>
        <translation>Du hast ein [Xetonine] benutzt und +20% Gesundheit gewonnen</translation>
    </message>
    <message>
        <source>No item selected.
Please select an item to use, from your inventory.

You can use the following items:
XMax NRG   +2% health
X400 Steroids   +5% health
Xetonine   +20% health</source>
        <translation>Keine Ware gewählt.
Wähle im Lager eine Ware zum Benutzen.

Du kannst diese Waren benutzen:
XMax NRG   +2% Gesundheit
X400 Steroids   +5% Gesundheit
Xetonine   +20% Gesundheit</translation>
    </message>
    <message>
        <source>You can&apos;t use this item.

You can use the following items:
XMax NRG   +2% health
X400 Steroids   +5% health
Xetonine   +20% health</source>
        <translation>Diese Ware kannst du nicht benutzen.

Du kannst diese Waren benutzen:
XMax NRG   +2% Gesundheit
X400 Steroids   +5% Gesundheit
Xetonine   +20% Gesundheit</translation>
    </message>
    <message>
        <source>Purchase : X2005 Athletic Wear for $500?</source>
        <translation>Kaufen : X2005-Sportanzug für $500?</translation>
    </message>
    <message>
        <source>Buy the X2005 Athletic Wear to obtain a higher body performance.
It can help you run faster, thanks to the material it&apos;s made from.</source>
        <translation>Kaufe den X2005-Sportanzug für mehr körperliche Leistung.
Dank seines Materials hilft er dir, schneller zu rennen.</translation>
    </message>
    <message>
        <source>Purchase : Kevlar Suit for $1500?</source>
        <translation>Kaufen : Kevlar-Anzug für $1500?</translation>
    </message>
    <message>
        <source>The Kevlar suit, protects your body against damage from all kinds of weapons.
It can reduce damage in a fight, by 50%.</source>
        <translation>Der Kevlar-Anzug schützt deinen Körper vor Schaden durch Waffen aller Art.
Im Kampf kann er den Schaden um 50% verringern.</translation>
    </message>
    <message>
        <source>Purchase : Y34 Military Wear for $4000?</source>
        <translation>Kaufen : Y34-Kampfanzug für $4000?</translation>
    </message>
    <message>
        <source>The Y34 Military Wear, protects your body against damage, and
helps you inflict higher damage in fights.</source>
        <translation>Der Y34-Kampfanzug schützt deinen Körper vor Schaden und
hilft dir, im Kampf mehr Schaden anzurichten.</translation>
    </message>
    <message>
        <source>Your health is at 100%
There is no need to use this item now.</source>
        <translation>Deine Gesundheit ist bei 100%
Du musst diese Ware jetzt nicht benutzen.</translation>
    </message>
    <message>
        <source>Error No : TK-001 occured.
Please report it to : </source>
        <translation>Fehler Nr. : TK-001 ist aufgetreten.
Bitte melde ihn an : </translation>
    </message>
    <message>
        <source>You don&apos;t have enough money to purchase this powerup.</source>
        <translation>Du hast nicht genug Geld für diese Ausrüstung.</translation>
    </message>
    <message>
        <source>You can&apos;t purchase this item, since you will become bankrupt,
and loose the game.</source>
        <translation>Du kannst das nicht kaufen, sonst bist du pleite
und verlierst das Spiel.</translation>
    </message>
    <message>
        <source>less than a minute ago</source>
        <translation>vor weniger als einer Minute</translation>
    </message>
    <message>
        <source>1 minute ago</source>
        <translation>vor 1 Minute</translation>
    </message>
    <message>
        <source>1 day ago</source>
        <translation>vor 1 Tag</translation>
    </message>
    <message>
        <source>The game did not know these files and left them in place:</source>
        <translation>Diese Dateien kennt das Spiel nicht und hat sie liegen lassen:</translation>
    </message>
    <message>
        <source>These files of the game could not be removed</source>
        <translation>Diese Dateien des Spiels konnten nicht entfernt werden</translation>
    </message>
    <message>
        <source>punk dealer</source>
        <translation>Kleinhändler</translation>
    </message>
    <message>
        <source>pro dealer</source>
        <translation>Profihändler</translation>
    </message>
    <message>
        <source>street boss</source>
        <translation>Straßenboss</translation>
    </message>
    <message>
        <source>area boss</source>
        <translation>Viertelboss</translation>
    </message>
    <message>
        <source>lord</source>
        <translation>Hafenfürst</translation>
    </message>
    <message>
        <source>No item selected.
Please select an item to buy from the MarketPlace</source>
        <translation>Keine Ware gewählt.
Wähle auf dem Marktplatz eine Ware zum Kaufen.</translation>
    </message>
    <message>
        <source>There are no more items of this kind
available for sale.</source>
        <translation>Von dieser Ware ist nichts mehr
zu kaufen.</translation>
    </message>
    <message>
        <source>Warning!
Purchasing this item can make you bankrupt!</source>
        <translation>Warnung!
Dieser Kauf kann dich in die Pleite treiben!</translation>
    </message>
    <message>
        <source>You don&apos;t have enough money,
to buy this item.</source>
        <translation>Du hast nicht genug Geld,
um diese Ware zu kaufen.</translation>
    </message>
    <message>
        <source>ERROR : You don&apos;t have enough money
to buy this item</source>
        <translation>FEHLER : Du hast nicht genug Geld,
um diese Ware zu kaufen</translation>
    </message>
    <message>
        <source>No item selected.
Please select an item to sell, from your inventory</source>
        <translation>Keine Ware gewählt.
Wähle im Lager eine Ware zum Verkaufen.</translation>
    </message>
    <message>
        <source>You can&apos;t sell this item on this marketplace.
You can only sell items which exist on the current marketplace.

Please try on a different marketplace, by selecting a new location.</source>
        <translation>Diese Ware kannst du auf diesem Marktplatz nicht verkaufen.
Du kannst nur Waren verkaufen, die es auf dem aktuellen Marktplatz gibt.

Versuche es auf einem anderen Marktplatz: Wähle einen anderen Ort.</translation>
    </message>
    <message>
        <source>Warning:

You are about the sell the item at a lower price
then what you have paid for,initially.</source>
        <translation>Warnung:

Du bist dabei, die Ware billiger zu verkaufen,
als du sie gekauft hast.</translation>
    </message>
    <message>
        <source>Click on an item to select it...</source>
        <translation>Klicke auf eine Ware, um sie zu wählen...</translation>
    </message>
    <message>
        <source>Your health has dropped to 0, and you have lost the game.</source>
        <translation>Deine Gesundheit ist auf 0 gefallen, du hast das Spiel verloren.</translation>
    </message>
    <message>
        <source>Your debt is bigger then your total money amount.
You are bankrupt and you have lost the game.</source>
        <translation>Deine Schulden sind größer als dein gesamtes Geld.
Du bist pleite und hast das Spiel verloren.</translation>
    </message>
    <message>
        <source>You are completely BROKE, and you have lost the game.</source>
        <translation>Du bist völlig BLANK und hast das Spiel verloren.</translation>
    </message>
    <message>
        <source>Warning :
Your health is low.

You can [USE] X400 Steroids, XMAX NRG drinks or Xetonine
to boost your health. </source>
        <translation>Warnung :
Deine Gesundheit ist angeschlagen.

Du kannst X400 Steroids, XMAX-NRG-Drinks oder Xetonine [NUTZEN],
um deine Gesundheit zu stärken. </translation>
    </message>
    <message>
        <source>You have collected $500, protection fee.</source>
        <translation>Du hast $500 Schutzgeld kassiert.</translation>
    </message>
    <message>
        <source>Game files have been modified.
This is not allowed.
Please uninstall the game and reinstall a clean copy.

The game will now quit</source>
        <translation>Die Spieldateien wurden verändert.
Das ist nicht erlaubt.
Bitte entferne das Spiel und installiere eine saubere Kopie.

Das Spiel wird jetzt beendet.</translation>
    </message>
    <message>
        <source>The ranking server refused the connection.</source>
        <translation>Der Ranglisten-Server hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>The ranking server could not be reached. Please check your connection to the internet.</source>
        <translation>Der Ranglisten-Server ist nicht erreichbar. Bitte prüfe deine Internetverbindung.</translation>
    </message>
    <message>
        <source>The ranking server did not answer in time.</source>
        <translation>Der Ranglisten-Server hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>No secure connection to the ranking server could be made.</source>
        <translation>Es kam keine sichere Verbindung zum Ranglisten-Server zustande.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>A new version of Tarnwick is available.
You can download it free of charge from:</source>
        <translation>Eine neue Version von Tarnwick ist erschienen.
Du kannst sie kostenlos herunterladen unter:</translation>
    </message>
    <message>
        <source>Your statistics could not be submitted.</source>
        <translation>Deine Statistik konnte nicht übermittelt werden.</translation>
    </message>
    <message>
        <source>The ranking server refused them:</source>
        <translation>Der Ranglisten-Server hat sie abgelehnt:</translation>
    </message>
    <message>
        <source>Your statistics were submitted.
The ranking server&apos;s answer could not be read, so your position is not known.</source>
        <translation>Deine Statistik wurde übermittelt.
Die Antwort des Ranglisten-Servers war nicht lesbar, deine Platzierung ist daher unbekannt.</translation>
    </message>
    <message>
        <source>X2005 Athletic Wear</source>
        <translation>X2005-Sportanzug</translation>
    </message>
    <message>
        <source>Kevlar Suit</source>
        <translation>Kevlar-Anzug</translation>
    </message>
    <message>
        <source>Y34 Military Wear</source>
        <translation>Y34-Kampfanzug</translation>
    </message>
    <message>
        <source>The ranking server&apos;s answer is not a daily challenge.</source>
        <translation>Die Antwort des Ranglisten-Servers ist keine Tagesaufgabe.</translation>
    </message>
    <message>
        <source>This game began before games were recorded, so the online ranking cannot check it and it cannot be submitted. Start a new game to enter the ranking.</source>
        <translation>Dieses Spiel hat begonnen, bevor Spiele aufgezeichnet wurden. Die Online-Rangliste kann es deshalb nicht prüfen, und es kann nicht eingereicht werden. Beginne ein neues Spiel, um in die Rangliste zu kommen.</translation>
    </message>
</context>
<context>
    <name>TradeJournalWindow</name>
    <message>
        <source>Day %1 @%2</source>
        <translation>Tag %1, Takt %2</translation>
    </message>
    <message>
        <source>Buy</source>
        <translation>Kauf</translation>
    </message>
    <message>
        <source>Sell</source>
        <translation>Verkauf</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>Benutzt</translation>
    </message>
    <message>
        <source>Drop</source>
        <translation>Abgeworfen</translation>
    </message>
    <message>
        <source>Powerup</source>
        <translation>Ausrüstung</translation>
    </message>
    <message>
        <source>Deposit</source>
        <translation>Einzahlung</translation>
    </message>
    <message>
        <source>Withdrawal</source>
        <translation>Abhebung</translation>
    </message>
    <message>
        <source>Loan</source>
        <translation>Kredit</translation>
    </message>
    <message>
        <source>Repayment</source>
        <translation>Tilgung</translation>
    </message>
    <message>
        <source>Interest</source>
        <translation>Zinsen</translation>
    </message>
    <message>
        <source>Loan interest</source>
        <translation>Kreditzinsen</translation>
    </message>
    <message>
        <source>Fee</source>
        <translation>Schutzgeld</translation>
    </message>
    <message>
        <source>Bribe</source>
        <translation>Bestechung</translation>
    </message>
    <message>
        <source>Surrender</source>
        <translation>Aufgegeben</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Minutes of play</source>
        <translation>Spielminuten</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Ware</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Stück</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Preis</translation>
    </message>
    <message>
        <source>Cash</source>
        <translation>Bargeld</translation>
    </message>
    <message>
        <source>Bank</source>
        <translation>Bank</translation>
    </message>
    <message>
        <source>Debt</source>
        <translation>Schulden</translation>
    </message>
    <message>
        <source>Cost</source>
        <translation>Einstand</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Gewinn</translation>
    </message>
    <message>
        <source>Trade journal</source>
        <translation>Handelsbuch</translation>
    </message>
    <message>
        <source>Prices</source>
        <translation>Preise</translation>
    </message>
    <message>
        <source>Ledger</source>
        <translation>Kassenbuch</translation>
    </message>
    <message>
        <source>Net worth</source>
        <translation>Vermögen</translation>
    </message>
    <message>
        <source>&amp;Item:</source>
        <translation>&amp;Ware:</translation>
    </message>
    <message>
        <source>Last price</source>
        <translation>Letzter Preis</translation>
    </message>
    <message>
        <source>Seen</source>
        <translation>Gesehen</translation>
    </message>
    <message>
        <source>Bought</source>
        <translation>Gekauft</translation>
    </message>
    <message>
        <source>Sold</source>
        <translation>Verkauft</translation>
    </message>
    <message>
        <source>Spent</source>
        <translation>Ausgaben</translation>
    </message>
    <message>
        <source>Proceeds</source>
        <translation>Erlöse</translation>
    </message>
    <message>
        <source>Other cash</source>
        <translation>Sonstiges Geld</translation>
    </message>
    <message>
        <source>Export to CSV...</source>
        <translation>Als CSV exportieren...</translation>
    </message>
    <message>
        <source>No prices seen yet</source>
        <translation>Noch keine Preise gesehen</translation>
    </message>
    <message>
        <source>Prices of %1</source>
        <translation>Preise für %1</translation>
    </message>
    <message>
        <source>Possible prices ($%1 to $%2)</source>
        <translation>Mögliche Preise ($%1 bis $%2)</translation>
    </message>
    <message>
        <source>Price ($)</source>
        <translation>Preis ($)</translation>
    </message>
    <message>
        <source>Realised profit: %1   Interest earned: %2   Loan interest: %3   Events: %4</source>
        <translation>Erzielter Gewinn: %1   Zinserträge: %2   Kreditzinsen: %3   Einträge: %4</translation>
    </message>
    <message>
        <source>No net worth sampled yet</source>
        <translation>Noch kein Vermögen erfasst</translation>
    </message>
    <message>
        <source>Cash + bank - debt</source>
        <translation>Bargeld + Bank - Schulden</translation>
    </message>
    <message>
        <source>With the goods at the price paid</source>
        <translation>Mit den Waren zum Kaufpreis</translation>
    </message>
    <message>
        <source>Dollars</source>
        <translation>Dollar</translation>
    </message>
    <message>
        <source>The ledger could not be exported: %1.</source>
        <translation>Das Kassenbuch konnte nicht exportiert werden: %1.</translation>
    </message>
    <message>
        <source>Export to CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
    <message>
        <source>Export the ledger</source>
        <translation>Kassenbuch exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>interest, %1 minutes from @%2</source>
        <translation>Zinsen, %1 Minuten ab Takt %2</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Geändert</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tarnwick cannot be started:
%1</source>
        <translation>Tarnwick kann nicht gestartet werden:
%1</translation>
    </message>
    <message>
        <source>Tarnwick is already running in this game folder:
%1

Only one game at a time may use it, so that no two games save over each other. Switch to the game that is running, or close it first.</source>
        <translation>Tarnwick läuft bereits in diesem Spielordner:
%1

Es darf immer nur ein Spiel ihn benutzen, damit keine zwei Spiele übereinander speichern. Wechsle zum laufenden Spiel oder beende es zuerst.</translation>
    </message>
</context>
</TS>
