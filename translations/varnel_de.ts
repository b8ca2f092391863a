<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AccessibleFactory</name>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
</context>
<context>
    <name>BackgroundWrite</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>Cropper</name>
    <message>
        <source>Hint</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;To display only the cropped area, select a different tool.&lt;br/&gt;&lt;br/&gt;Reselect the Crop Tool to edit further.&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;Um nur den zugeschnittenen Bereich anzuzeigen, wählen Sie ein anderes Werkzeug.&lt;br/&gt;&lt;br/&gt;Wählen Sie erneut das Zuschneidewerkzeug, um den Zuschnitt weiter zu bearbeiten.&lt;/span&gt;</translation>
    </message>
</context>
<context>
    <name>DesktopApps</name>
    <message>
        <source>The entry of %1 does not say how to start it.</source>
        <translation>Der Eintrag von %1 sagt nicht, wie es zu starten ist.</translation>
    </message>
    <message>
        <source>%1 is not installed.</source>
        <translation>%1 ist nicht installiert.</translation>
    </message>
    <message>
        <source>%1 could not be started.</source>
        <translation>%1 konnte nicht gestartet werden.</translation>
    </message>
</context>
<context>
    <name>FileShower</name>
    <message>
        <source>No file manager could show %1.</source>
        <translation>Kein Dateimanager konnte %1 zeigen.</translation>
    </message>
</context>
<context>
    <name>FileTransfer</name>
    <message>
        <source>%1 is no longer there.</source>
        <translation>%1 ist nicht mehr da.</translation>
    </message>
    <message>
        <source>%1 and %2 are the same file.</source>
        <translation>%1 und %2 sind dieselbe Datei.</translation>
    </message>
    <message>
        <source>%1 is there already.</source>
        <translation>%1 ist schon da.</translation>
    </message>
    <message>
        <source>%1 is a folder and cannot be replaced.</source>
        <translation>%1 ist ein Ordner und kann nicht ersetzt werden.</translation>
    </message>
    <message>
        <source>The folder %1 is not there.</source>
        <translation>Den Ordner %1 gibt es nicht.</translation>
    </message>
    <message>
        <source>a file of that name is there now</source>
        <translation>eine Datei dieses Namens ist jetzt da</translation>
    </message>
    <message>
        <source>%1 cannot be moved to %2 (%3).</source>
        <translation>%1 kann nicht nach %2 verschoben werden (%3).</translation>
    </message>
    <message>
        <source>%1 cannot be read (%2).</source>
        <translation>%1 kann nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <source>%1 cannot be copied: no file can be written in %2 (%3).</source>
        <translation>%1 kann nicht kopiert werden: in %2 kann keine Datei geschrieben werden (%3).</translation>
    </message>
    <message>
        <source>The copy of %1 cannot be written in %2 (%3).</source>
        <translation>Die Kopie von %1 kann nicht in %2 geschrieben werden (%3).</translation>
    </message>
    <message>
        <source>The copy of %1 cannot be written to the disk (%2).</source>
        <translation>Die Kopie von %1 kann nicht auf den Datenträger geschrieben werden (%2).</translation>
    </message>
    <message>
        <source>The copy of %1 differs from the original; it was removed.</source>
        <translation>Die Kopie von %1 weicht vom Original ab; sie wurde entfernt.</translation>
    </message>
    <message>
        <source>The copy cannot be called %1 (%2).</source>
        <translation>Die Kopie kann nicht %1 heißen (%2).</translation>
    </message>
    <message>
        <source>%1 cannot be moved: nothing can be removed from %2.</source>
        <translation>%1 kann nicht verschoben werden: aus %2 kann nichts entfernt werden.</translation>
    </message>
    <message>
        <source>%1 cannot be replaced (%2).</source>
        <translation>%1 kann nicht ersetzt werden (%2).</translation>
    </message>
    <message>
        <source>%1 cannot be removed after copying (%2); nothing was moved.</source>
        <translation>%1 kann nach dem Kopieren nicht entfernt werden (%2); nichts wurde verschoben.</translation>
    </message>
</context>
<context>
    <name>HelpBrowser</name>
    <message>
        <source>Varnel Help</source>
        <translation>Varnel-Hilfe</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Go Backward</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Go Forward</source>
        <translation>Vorwärts</translation>
    </message>
</context>
<context>
    <name>HelpText</name>
    <message>
        <source>&lt;i&gt;no key&lt;/i&gt;</source>
        <translation>&lt;i&gt;keine Taste&lt;/i&gt;</translation>
    </message>
</context>
<context>
    <name>KeyboardTab</name>
    <message>
        <source>Commands and their keys</source>
        <translation>Befehle und ihre Tasten</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Taste:</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>The key becomes the command&apos;s only key</source>
        <translation>Die Taste wird die einzige Taste des Befehls</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>The key is added to the command&apos;s keys</source>
        <translation>Die Taste kommt zu den Tasten des Befehls hinzu</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>The command keeps no key</source>
        <translation>Der Befehl behält keine Taste</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>%1 is already the key of &quot;%2&quot;.</source>
        <translation>%1 ist schon die Taste von „%2“.</translation>
    </message>
    <message>
        <source>Find a command or key</source>
        <translation>Befehl oder Taste suchen</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>The command gets back the keys it came with</source>
        <translation>Der Befehl bekommt seine ursprünglichen Tasten zurück</translation>
    </message>
    <message>
        <source>A key this command came with is now the key of &quot;%1&quot;.</source>
        <translation>Eine ursprüngliche Taste dieses Befehls ist jetzt die Taste von „%1“.</translation>
    </message>
</context>
<context>
    <name>MainActions</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Print Preview...</source>
        <translation>Druckvorschau...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Umbenennen...</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Image View</source>
        <translation>Bildansicht</translation>
    </message>
    <message>
        <source>Browser View</source>
        <translation>Ordneransicht</translation>
    </message>
    <message>
        <source>Open Selected Item</source>
        <translation>Ausgewähltes Element öffnen</translation>
    </message>
    <message>
        <source>Previous Image</source>
        <translation>Vorheriges Bild</translation>
    </message>
    <message>
        <source>Next Image</source>
        <translation>Nächstes Bild</translation>
    </message>
    <message>
        <source>First Image</source>
        <translation>Erstes Bild</translation>
    </message>
    <message>
        <source>Last Image</source>
        <translation>Letztes Bild</translation>
    </message>
    <message>
        <source>Slideshow</source>
        <translation>Diaschau</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Sortierung</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>Umgekehrte Reihenfolge</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>Sync To Current Image</source>
        <translation>Zum aktuellen Bild springen</translation>
    </message>
    <message>
        <source>ToolBar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation>B&amp;ild</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Actual Size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Zoom to Fit</source>
        <translation>In Fenster einpassen</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>Nach links drehen</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>Nach rechts drehen</translation>
    </message>
    <message>
        <source>Flip Horizontal</source>
        <translation>Horizontal spiegeln</translation>
    </message>
    <message>
        <source>Flip Vertical</source>
        <translation>Vertikal spiegeln</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Werkzeuge</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Zoomwerkzeug</translation>
    </message>
    <message>
        <source>Rotate Tool</source>
        <translation>Drehwerkzeug</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Zuschneidewerkzeug</translation>
    </message>
    <message>
        <source>Move Tool</source>
        <translation>Verschiebewerkzeug</translation>
    </message>
    <message>
        <source>Remove Rotation</source>
        <translation>Drehung entfernen</translation>
    </message>
    <message>
        <source>Remove Cropping</source>
        <translation>Zuschnitt entfernen</translation>
    </message>
    <message>
        <source>Reset to Original</source>
        <translation>Auf Original zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Varnel Help</source>
        <translation>Varnel-Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Varnel</translation>
    </message>
    <message>
        <source>Open Image File</source>
        <translation>Bilddatei öffnen</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;Click near the edge of the image and drag towards or away from the center to zoom.&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;Klicken Sie nahe dem Bildrand und ziehen Sie zur Mitte hin oder von ihr weg, um zu zoomen.&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Leave Full Screen</source>
        <translation>Vollbild verlassen</translation>
    </message>
    <message>
        <source>Stop Slideshow</source>
        <translation>Diaschau beenden</translation>
    </message>
    <message>
        <source>Print Image</source>
        <translation>Bild drucken</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;&lt;p align=&apos;center&apos;&gt;%1&lt;br&gt;&lt;a href=&apos;https://talvane.example/varnel/&apos;&gt;talvane.example/varnel&lt;/a&gt;&lt;/p&gt;&lt;p align=&apos;center&apos;&gt;Version %2&lt;/p&gt;&lt;p align=&apos;center&apos;&gt;Support and enquiries:&lt;br&gt;&lt;a href=&apos;https://talvane.example/varnel/support/&apos;&gt;talvane.example/varnel/support&lt;/a&gt;&lt;/p&gt;&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;&lt;p align=&apos;center&apos;&gt;%1&lt;br&gt;&lt;a href=&apos;https://talvane.example/varnel/&apos;&gt;talvane.example/varnel&lt;/a&gt;&lt;/p&gt;&lt;p align=&apos;center&apos;&gt;Version %2&lt;/p&gt;&lt;p align=&apos;center&apos;&gt;Hilfe und Anfragen:&lt;br&gt;&lt;a href=&apos;https://talvane.example/varnel/support/&apos;&gt;talvane.example/varnel/support&lt;/a&gt;&lt;/p&gt;&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Printing %1</source>
        <translation>%1 wird gedruckt</translation>
    </message>
    <message>
        <source>Picture Info</source>
        <translation>Bildinfo</translation>
    </message>
    <message>
        <source>Metadata Panel</source>
        <translation>Metadatenleiste</translation>
    </message>
    <message>
        <source>Copy Picture</source>
        <translation>Bild kopieren</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>The picture could not be copied.</source>
        <translation>Das Bild konnte nicht kopiert werden.</translation>
    </message>
    <message>
        <source>Natural Name</source>
        <translation>Name (natürlich)</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Date Taken</source>
        <translation>Aufnahmedatum</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>Zufällig</translation>
    </message>
    <message>
        <source>Copy to Folder...</source>
        <translation>In Ordner kopieren...</translation>
    </message>
    <message>
        <source>Move to Folder...</source>
        <translation>In Ordner verschieben...</translation>
    </message>
    <message>
        <source>Open With</source>
        <translation>Öffnen mit</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Set as Wallpaper</source>
        <translation>Als Hintergrundbild festlegen</translation>
    </message>
    <message>
        <source>No application for this type</source>
        <translation>Keine Anwendung für diesen Typ</translation>
    </message>
    <message>
        <source>Next Tool</source>
        <translation>Nächstes Werkzeug</translation>
    </message>
    <message>
        <source>Previous Tool</source>
        <translation>Voriges Werkzeug</translation>
    </message>
    <message>
        <source>Select in Browser View</source>
        <translation>In der Ordneransicht auswählen</translation>
    </message>
    <message>
        <source>Context Menu</source>
        <translation>Kontextmenü</translation>
    </message>
    <message>
        <source>Menu Bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Crop from the Keyboard</source>
        <translation>Zuschneiden mit der Tastatur</translation>
    </message>
    <message>
        <source>First or Last Picture</source>
        <translation>Erstes oder letztes Bild</translation>
    </message>
    <message>
        <source>Move the Selection</source>
        <translation>Auswahl bewegen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Fit Width</source>
        <translation>Breite einpassen</translation>
    </message>
    <message>
        <source>Fit Height</source>
        <translation>Höhe einpassen</translation>
    </message>
    <message>
        <source>Fill Window</source>
        <translation>Fenster füllen</translation>
    </message>
    <message>
        <source>Keep Zoom While Stepping</source>
        <translation>Zoom beim Blättern beibehalten</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>Vorherige Seite</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;File could not be found: %1&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;Die Datei wurde nicht gefunden: %1&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>In Ordner verschieben</translation>
    </message>
    <message>
        <source>Copy to Folder</source>
        <translation>In Ordner kopieren</translation>
    </message>
</context>
<context>
    <name>MetadataFields</name>
    <message>
        <source>Camera make</source>
        <translation>Kamerahersteller</translation>
    </message>
    <message>
        <source>Camera model</source>
        <translation>Kameramodell</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objektiv</translation>
    </message>
    <message>
        <source>Exposure time</source>
        <translation>Belichtungszeit</translation>
    </message>
    <message>
        <source>Aperture</source>
        <translation>Blende</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Focal length</source>
        <translation>Brennweite</translation>
    </message>
    <message>
        <source>Date taken</source>
        <translation>Aufnahmedatum</translation>
    </message>
    <message>
        <source>GPS position</source>
        <translation>GPS-Position</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Urheber</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>Stichwörter</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>Colour profile</source>
        <translation>Farbprofil</translation>
    </message>
</context>
<context>
    <name>MetadataPanel</name>
    <message>
        <source>Metadata</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>No picture on show.</source>
        <translation>Kein Bild wird gezeigt.</translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation>Wird gelesen...</translation>
    </message>
    <message>
        <source>This picture carries no metadata.</source>
        <translation>Dieses Bild enthält keine Metadaten.</translation>
    </message>
    <message>
        <source>Picture metadata</source>
        <translation>Metadaten des Bildes</translation>
    </message>
</context>
<context>
    <name>NameClashDialog</name>
    <message>
        <source>File Exists</source>
        <translation>Datei vorhanden</translation>
    </message>
    <message>
        <source>A file called &quot;%1&quot; is already in %2.</source>
        <translation>Eine Datei namens „%1“ ist schon in %2.</translation>
    </message>
    <message>
        <source>Apply to all</source>
        <translation>Für alle übernehmen</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;Keep Both</source>
        <translation>&amp;Beide behalten</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>Ü&amp;berspringen</translation>
    </message>
</context>
<context>
    <name>PicScene</name>
    <message>
        <source>Frame %1 cannot be read; the animation stops here.</source>
        <translation>Einzelbild %1 lässt sich nicht lesen; die Animation hält hier an.</translation>
    </message>
    <message>
        <source>Page %1 of %2 cannot be shown.</source>
        <translation>Seite %1 von %2 lässt sich nicht zeigen.</translation>
    </message>
</context>
<context>
    <name>PicStore</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Database could not be opened - error:
</source>
        <translation>Die Datenbank konnte nicht geöffnet werden – Fehler:
</translation>
    </message>
    <message>
        <source>Folder could not be added to database - error:
</source>
        <translation>Der Ordner konnte nicht in die Datenbank aufgenommen werden – Fehler:
</translation>
    </message>
    <message>
        <source>Changes could not be committed to database - error:
</source>
        <translation>Die Änderungen konnten nicht in die Datenbank geschrieben werden – Fehler:
</translation>
    </message>
</context>
<context>
    <name>PicViewAccessible</name>
    <message>
        <source>No picture</source>
        <translation>Kein Bild</translation>
    </message>
    <message>
        <source>Zoom %1 %</source>
        <translation>Zoom %1 %</translation>
    </message>
    <message>
        <source>, turned %1°</source>
        <translation>, um %1° gedreht</translation>
    </message>
</context>
<context>
    <name>PictureFormats</name>
    <message>
        <source>JPEG File Interchange Format</source>
        <translation>JPEG-Bild</translation>
    </message>
    <message>
        <source>Portable Network Graphics</source>
        <translation>PNG-Bild</translation>
    </message>
    <message>
        <source>Tagged Image File Format</source>
        <translation>TIFF-Bild</translation>
    </message>
    <message>
        <source>Windows Bitmap</source>
        <translation>Windows-Bitmap</translation>
    </message>
    <message>
        <source>Graphics Interchange Format</source>
        <translation>GIF-Bild</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP-Bild</translation>
    </message>
    <message>
        <source>AV1 Image File Format</source>
        <translation>AVIF-Bild</translation>
    </message>
    <message>
        <source>High Efficiency Image File Format</source>
        <translation>HEIF-Bild</translation>
    </message>
    <message>
        <source>JPEG XL</source>
        <translation>JPEG-XL-Bild</translation>
    </message>
    <message>
        <source>Camera Raw Files</source>
        <translation>Kamera-Rohdaten</translation>
    </message>
    <message>
        <source>All Picture Files (%1)</source>
        <translation>Alle Bilddateien (%1)</translation>
    </message>
</context>
<context>
    <name>PictureInfo</name>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>PrefDialog</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>File Types</source>
        <translation>Dateitypen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>Scroll Vertically</source>
        <translation>Senkrecht blättern</translation>
    </message>
    <message>
        <source>Scroll Horizontally</source>
        <translation>Waagerecht blättern</translation>
    </message>
    <message>
        <source>Next/Previous Image</source>
        <translation>Nächstes/vorheriges Bild</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>As Needed</source>
        <translation>Bei Bedarf</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Always</source>
        <translation>Immer</translation>
    </message>
    <message>
        <source>Most Recently Used</source>
        <translation>Zuletzt verwendet</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Zoomwerkzeug</translation>
    </message>
    <message>
        <source>Rotate Tool</source>
        <translation>Drehwerkzeug</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Zuschneidewerkzeug</translation>
    </message>
    <message>
        <source>Move Tool</source>
        <translation>Verschiebewerkzeug</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Always Zoom to Fit</source>
        <translation>Immer in Fenster einpassen</translation>
    </message>
    <message>
        <source>Ask for confirmation before deleting files</source>
        <translation>Vor dem Löschen von Dateien nachfragen</translation>
    </message>
    <message>
        <source>Leave out the GPS position when saving pictures</source>
        <translation>Beim Speichern von Bildern die GPS-Position weglassen</translation>
    </message>
    <message>
        <source>Show pictures in the colours of their colour profile</source>
        <translation>Bilder in den Farben ihres Farbprofils zeigen</translation>
    </message>
    <message>
        <source>Slideshow Delay:</source>
        <translation>Dauer je Bild in der Diaschau:</translation>
    </message>
    <message>
        <source>Mouse Wheel:</source>
        <translation>Mausrad:</translation>
    </message>
    <message>
        <source>Shift+Mouse Wheel:</source>
        <translation>Umschalt+Mausrad:</translation>
    </message>
    <message>
        <source>Display Scrollbars</source>
        <translation>Bildlaufleisten anzeigen</translation>
    </message>
    <message>
        <source>In Full Screen:</source>
        <translation>Im Vollbild:</translation>
    </message>
    <message>
        <source>In Window:</source>
        <translation>Im Fenster:</translation>
    </message>
    <message>
        <source>Default Tool:</source>
        <translation>Standardwerkzeug:</translation>
    </message>
    <message>
        <source>Maximum zoom on first display:</source>
        <translation>Größter Zoom bei der ersten Anzeige:</translation>
    </message>
    <message>
        <source>Make %1 the Default Viewer for the following file types:</source>
        <translation>%1 als Standardbetrachter für folgende Dateitypen festlegen:</translation>
    </message>
    <message>
        <source>Select/Deselect All</source>
        <translation>Alle auswählen/abwählen</translation>
    </message>
    <message>
        <source>%1 is updated through your system&apos;s package manager.</source>
        <translation>%1 wird über die Paketverwaltung Ihres Systems aktualisiert.</translation>
    </message>
    <message>
        <source>Automatically check for updates</source>
        <translation>Automatisch nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Check Every:</source>
        <translation>Suchen alle:</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>3 Months</source>
        <translation>3 Monate</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>Jetzt suchen</translation>
    </message>
    <message>
        <source>%1 has been set as the &apos;Default Viewer&apos; for the selected file types.

Unfortunately a different Viewer has been set as the preferred viewer for Microsoft Windows Explorer for </source>
        <translation>%1 wurde als „Standardbetrachter“ für die ausgewählten Dateitypen festgelegt.

Leider ist im Microsoft Windows Explorer ein anderer Betrachter als bevorzugter Betrachter eingestellt für </translation>
    </message>
    <message>
        <source>%1 has been set as the &apos;Default Viewer&apos; for the selected file types.

Unfortunately a different Viewer has been set as the preferred viewer of your desktop for </source>
        <translation>%1 wurde als „Standardbetrachter“ für die ausgewählten Dateitypen festgelegt.

Leider ist auf Ihrer Arbeitsumgebung ein anderer Betrachter als bevorzugter Betrachter eingestellt für </translation>
    </message>
    <message>
        <source>the file type </source>
        <translation>den Dateityp </translation>
    </message>
    <message>
        <source>the file types: </source>
        <translation>die Dateitypen: </translation>
    </message>
    <message>
        <source>.

This setting will override the &apos;Default Viewer&apos; setting. %1 does not have permission to change or delete the Windows Explorer setting.

If you wish to use %1 as the preferred viewer for the above file type(s), please set the preference from within Windows Explorer. We apologise for the inconvenience.</source>
        <translation>.

Diese Einstellung hat Vorrang vor der Einstellung „Standardbetrachter“. %1 darf die Einstellung des Windows Explorers weder ändern noch löschen.

Wenn Sie %1 als bevorzugten Betrachter für die genannten Dateitypen verwenden möchten, legen Sie dies bitte im Windows Explorer fest. Wir bitten um Entschuldigung.</translation>
    </message>
    <message>
        <source>.

This setting will override the &apos;Default Viewer&apos; setting. %1 does not have permission to change or delete the setting of your desktop.

If you wish to use %1 as the preferred viewer for the above file type(s), please set the preference in the settings of your desktop. We apologise for the inconvenience.</source>
        <translation>.

Diese Einstellung hat Vorrang vor der Einstellung „Standardbetrachter“. %1 darf die Einstellung Ihrer Arbeitsumgebung weder ändern noch löschen.

Wenn Sie %1 als bevorzugten Betrachter für die genannten Dateitypen verwenden möchten, legen Sie dies bitte in den Einstellungen Ihrer Arbeitsumgebung fest. Wir bitten um Entschuldigung.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Error: could not write to registry</source>
        <translation>Fehler: Die Registrierung konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Problem</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>File types</source>
        <translation>Dateitypen</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Tastatur</translation>
    </message>
    <message>
        <source>Shift+arrow keys extend the selection in the Browser View</source>
        <translation>Umschalt+Pfeiltasten erweitern die Auswahl in der Ordneransicht</translation>
    </message>
    <message>
        <source>In random order</source>
        <translation>In zufälliger Reihenfolge</translation>
    </message>
    <message>
        <source>Begin again after the last picture</source>
        <translation>Nach dem letzten Bild von vorn beginnen</translation>
    </message>
    <message>
        <source>With the pictures of the sub-folders</source>
        <translation>Mit den Bildern der Unterordner</translation>
    </message>
    <message>
        <source>Moved files</source>
        <translation>Verschobenen Dateien</translation>
    </message>
    <message>
        <source>Moved and copied files</source>
        <translation>Verschobenen und kopierten Dateien</translation>
    </message>
    <message>
        <source>Remembered views follow:</source>
        <translation>Gemerkte Ansichten folgen:</translation>
    </message>
    <message>
        <source>Viewing</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>The view&apos;s background</source>
        <translation>Der Hintergrund der Ansicht</translation>
    </message>
    <message>
        <source>Checkerboard</source>
        <translation>Schachbrett</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Choose Colour...</source>
        <translation>Farbe wählen...</translation>
    </message>
    <message>
        <source>Show an overview of the picture while it is larger than the window</source>
        <translation>Eine Übersicht des Bildes zeigen, solange es größer als das Fenster ist</translation>
    </message>
    <message>
        <source>Behind Transparent Pictures:</source>
        <translation>Hinter transparenten Bildern:</translation>
    </message>
    <message>
        <source>Behind Transparent Pictures</source>
        <translation>Hinter transparenten Bildern</translation>
    </message>
</context>
<context>
    <name>RecentFiles</name>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Show Location</source>
        <translation>Speicherort anzeigen</translation>
    </message>
    <message>
        <source>Clear Menu</source>
        <translation>Liste leeren</translation>
    </message>
</context>
<context>
    <name>RecycleBin</name>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>„%1“</translation>
    </message>
    <message>
        <source>these %1 items</source>
        <translation>diese %1 Elemente</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;Move %1 to the trash?&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;%1 in den Papierkorb verschieben?&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>&lt;p&gt;&quot;%1&quot; could not be moved to the trash: %2.&lt;/p&gt;&lt;p&gt;Nothing was moved.&lt;/p&gt;</source>
        <translation>&lt;p&gt;„%1“ konnte nicht in den Papierkorb verschoben werden: %2.&lt;/p&gt;&lt;p&gt;Es wurde nichts verschoben.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>no permission</source>
        <translation>keine Berechtigung</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>der Name ist zu lang</translation>
    </message>
    <message>
        <source>the trash is on another disk</source>
        <translation>der Papierkorb liegt auf einem anderen Datenträger</translation>
    </message>
    <message>
        <source>a link is in the way</source>
        <translation>eine Verknüpfung steht im Weg</translation>
    </message>
    <message>
        <source>it is in use</source>
        <translation>sie wird gerade verwendet</translation>
    </message>
    <message>
        <source>the trash folder %1 cannot be made: %2</source>
        <translation>der Papierkorbordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>the trash folder %1 cannot be read: %2</source>
        <translation>der Papierkorbordner %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the trash folder %1 is a link, which is not safe to use</source>
        <translation>der Papierkorbordner %1 ist eine Verknüpfung und kann nicht sicher benutzt werden</translation>
    </message>
    <message>
        <source>the trash folder %1 is not a folder</source>
        <translation>der Papierkorbordner %1 ist kein Ordner</translation>
    </message>
    <message>
        <source>the trash folder %1 belongs to another user</source>
        <translation>der Papierkorbordner %1 gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>there is no home folder for the trash</source>
        <translation>es gibt keinen persönlichen Ordner für den Papierkorb</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>its name is too long for the trash</source>
        <translation>ihr Name ist zu lang für den Papierkorb</translation>
    </message>
    <message>
        <source>the trash cannot take it: %1</source>
        <translation>der Papierkorb kann sie nicht aufnehmen: %1</translation>
    </message>
    <message>
        <source>the trash holds too many files of that name</source>
        <translation>der Papierkorb enthält zu viele Dateien dieses Namens</translation>
    </message>
    <message>
        <source>it is not a file or folder</source>
        <translation>sie ist weder Datei noch Ordner</translation>
    </message>
    <message>
        <source>it did not arrive in the trash</source>
        <translation>sie ist nicht im Papierkorb angekommen</translation>
    </message>
    <message>
        <source>no permission to take it out of its folder</source>
        <translation>keine Berechtigung, sie aus ihrem Ordner zu nehmen</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>New Filename: </source>
        <translation>Neuer Dateiname: </translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;Error: The file could not be renamed to %1&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;Fehler: Die Datei konnte nicht in %1 umbenannt werden&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;The file %1 already exists&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;Die Datei %1 gibt es schon&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>Resize from Zoom Level - %1%</source>
        <translation>Größe nach Zoomstufe ändern – %1 %</translation>
    </message>
    <message>
        <source>&amp;Continue...</source>
        <translation>&amp;Weiter...</translation>
    </message>
    <message>
        <source>Save Options</source>
        <translation>Speicheroptionen</translation>
    </message>
    <message>
        <source>Save Cropping</source>
        <translation>Zuschnitt speichern</translation>
    </message>
    <message>
        <source>Save Rotation</source>
        <translation>Drehung speichern</translation>
    </message>
    <message>
        <source>Save Horizontal/Vertical Flip</source>
        <translation>Horizontale/vertikale Spiegelung speichern</translation>
    </message>
    <message>
        <source>Resize from Zoom Level</source>
        <translation>Größe nach Zoomstufe ändern</translation>
    </message>
    <message>
        <source>Image Size: 000 x 000</source>
        <translation>Bildgröße: 000 × 000</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Keep the exact crop (re-encodes)</source>
        <translation>Genauen Zuschnitt behalten (neu kodiert)</translation>
    </message>
    <message>
        <source>PNG - Portable Network Graphics (*.png)</source>
        <translation>PNG – Portable Network Graphics (*.png)</translation>
    </message>
    <message>
        <source>TIFF - Tagged Image File Format (*.tiff)</source>
        <translation>TIFF – Tagged Image File Format (*.tiff)</translation>
    </message>
    <message>
        <source>BMP - Microsoft Windows Bitmap (*.bmp)</source>
        <translation>BMP – Microsoft-Windows-Bitmap (*.bmp)</translation>
    </message>
    <message>
        <source>WebP - WebP Image (*.webp)</source>
        <translation>WebP – WebP-Bild (*.webp)</translation>
    </message>
    <message>
        <source>JPEG - Joint Photographic Experts Group (*.jpg)</source>
        <translation>JPEG – Joint Photographic Experts Group (*.jpg)</translation>
    </message>
    <message>
        <source>Image Size: %1 x %2</source>
        <translation>Bildgröße: %1 × %2</translation>
    </message>
    <message>
        <source>Re-encoded at the chosen quality: %1</source>
        <translation>In der gewählten Qualität neu kodiert: %1</translation>
    </message>
    <message>
        <source>this JPEG&apos;s blocks cannot be moved as they are.</source>
        <translation>die Blöcke dieses JPEG-Bildes lassen sich nicht unverändert verschieben.</translation>
    </message>
    <message>
        <source>a resized picture cannot be saved without loss.</source>
        <translation>ein in der Größe geändertes Bild lässt sich nicht verlustfrei speichern.</translation>
    </message>
    <message>
        <source>only quarter turns can be saved without loss.</source>
        <translation>nur Vierteldrehungen lassen sich verlustfrei speichern.</translation>
    </message>
    <message>
        <source>this turn or flip would bring the JPEG&apos;s partial edge blocks to the start; crop them away to save without loss.</source>
        <translation>diese Drehung oder Spiegelung brächte die unvollständigen Randblöcke des JPEG-Bildes an den Anfang; schneiden Sie sie ab, um verlustfrei zu speichern.</translation>
    </message>
    <message>
        <source>the exact crop does not start on the JPEG&apos;s %1-pixel blocks.</source>
        <translation>der genaue Zuschnitt beginnt nicht an den %1-Pixel-Blöcken des JPEG-Bildes.</translation>
    </message>
    <message>
        <source>Saved without loss: the crop grows to %1 x %2 to start on the JPEG&apos;s %3-pixel blocks.</source>
        <translation>Verlustfrei gespeichert: Der Zuschnitt wächst auf %1 × %2, um an den %3-Pixel-Blöcken des JPEG-Bildes zu beginnen.</translation>
    </message>
    <message>
        <source>Saved without loss: the JPEG&apos;s own blocks are moved, not re-encoded.</source>
        <translation>Verlustfrei gespeichert: Die Blöcke des JPEG-Bildes werden verschoben, nicht neu kodiert.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Unable to write file</source>
        <translation>Die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight: normal&apos;&gt;%1 already exists.&lt;br&gt;Do you want to replace it?&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight: normal&apos;&gt;%1 gibt es schon.&lt;br&gt;Möchten Sie die Datei ersetzen?&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Saving %1</source>
        <translation>%1 wird gespeichert</translation>
    </message>
    <message>
        <source>%1 has %2 pages; saving the page on show in its place would lose the others. Save it under another name.</source>
        <translation>%1 hat %2 Seiten; die gezeigte Seite an ihrer Stelle zu speichern, würde die anderen verlieren. Speichern Sie sie unter einem anderen Namen.</translation>
    </message>
</context>
<context>
    <name>ThumbViewAccessible</name>
    <message>
        <source>Thumbnails</source>
        <translation>Miniaturansichten</translation>
    </message>
    <message>
        <source>Thumbnails of %1</source>
        <translation>Miniaturansichten von %1</translation>
    </message>
    <message>
        <source>%1 items, %2 selected</source>
        <translation>%1 Einträge, %2 ausgewählt</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Parent folder</source>
        <translation>Übergeordneter Ordner</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
</context>
<context>
    <name>TransferDialog</name>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>There is no folder %1.</source>
        <translation>Es gibt keinen Ordner %1.</translation>
    </message>
    <message>
        <source>Put the %1 files into the folder:</source>
        <translation>Die %1 Dateien in den Ordner legen:</translation>
    </message>
    <message>
        <source>Put the file into the folder:</source>
        <translation>Die Datei in den Ordner legen:</translation>
    </message>
</context>
<context>
    <name>TransferJob</name>
    <message>
        <source>Move to Folder</source>
        <translation>In Ordner verschieben</translation>
    </message>
    <message>
        <source>Copy to Folder</source>
        <translation>In Ordner kopieren</translation>
    </message>
    <message>
        <source>A file is not put into the folder it is in; left as they are:</source>
        <translation>Eine Datei wird nicht in den Ordner gelegt, in dem sie schon ist; unverändert bleiben:</translation>
    </message>
    <message>
        <source>... and %1 more.</source>
        <translation>... und %1 weitere.</translation>
    </message>
    <message>
        <source>Moving files (%1)...</source>
        <translation>Dateien werden verschoben (%1)...</translation>
    </message>
    <message>
        <source>Copying files (%1)...</source>
        <translation>Dateien werden kopiert (%1)...</translation>
    </message>
    <message>
        <source>These files could not be moved:</source>
        <translation>Diese Dateien konnten nicht verschoben werden:</translation>
    </message>
    <message>
        <source>These files could not be copied:</source>
        <translation>Diese Dateien konnten nicht kopiert werden:</translation>
    </message>
</context>
<context>
    <name>TwundoCmd</name>
    <message>
        <source>Cropping</source>
        <translation>Zuschnitt</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Drehung</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Spiegelung</translation>
    </message>
    <message>
        <source>Remove Cropping</source>
        <translation>Zuschnitt entfernen</translation>
    </message>
    <message>
        <source>Remove Rotation</source>
        <translation>Drehung entfernen</translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation>Alles zurücksetzen</translation>
    </message>
</context>
<context>
    <name>UnshownReason</name>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>no permission</source>
        <translation>keine Berechtigung</translation>
    </message>
    <message>
        <source>not a picture or damaged</source>
        <translation>kein Bild oder beschädigt</translation>
    </message>
    <message>
        <source>not listed with the folder&apos;s pictures</source>
        <translation>nicht unter den Bildern des Ordners aufgeführt</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>too large to show</source>
        <translation>zu groß zum Anzeigen</translation>
    </message>
</context>
<context>
    <name>Wallpaper</name>
    <message>
        <source>The wallpaper cannot be set: %1 is not installed.</source>
        <translation>Das Hintergrundbild kann nicht gesetzt werden: %1 ist nicht installiert.</translation>
    </message>
    <message>
        <source>The desktop&apos;s settings refused the wallpaper (%1).</source>
        <translation>Die Einstellungen des Desktops haben das Hintergrundbild abgelehnt (%1).</translation>
    </message>
    <message>
        <source>Plasma refused the wallpaper (%1).</source>
        <translation>Plasma hat das Hintergrundbild abgelehnt (%1).</translation>
    </message>
    <message>
        <source>Xfce&apos;s settings could not be read (%1).</source>
        <translation>Die Einstellungen von Xfce konnten nicht gelesen werden (%1).</translation>
    </message>
    <message>
        <source>Xfce refused the wallpaper (%1).</source>
        <translation>Xfce hat das Hintergrundbild abgelehnt (%1).</translation>
    </message>
    <message>
        <source>Xfce names no backdrop to set.</source>
        <translation>Xfce nennt keinen Hintergrund, der zu setzen wäre.</translation>
    </message>
    <message>
        <source>Windows refused the wallpaper.</source>
        <translation>Windows hat das Hintergrundbild abgelehnt.</translation>
    </message>
    <message>
        <source>The wallpaper cannot be set: the desktop does not say which it is.</source>
        <translation>Das Hintergrundbild kann nicht gesetzt werden: der Desktop sagt nicht, welcher er ist.</translation>
    </message>
    <message>
        <source>The wallpaper cannot be set on this desktop (%1): Varnel knows GNOME, Cinnamon, MATE, KDE Plasma and Xfce.</source>
        <translation>Auf diesem Desktop (%1) kann das Hintergrundbild nicht gesetzt werden: Varnel kennt GNOME, Cinnamon, MATE, KDE Plasma und Xfce.</translation>
    </message>
</context>
</TS>
