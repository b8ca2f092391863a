#pragma once

#include <functional>

class PicScene;
class QPrinter;
class QWidget;

// Printing the picture on show, for the Print and Print Preview commands.
// The picture is asked for anew after each dialog (shownPicture gives the
// image scene while it shows a picture, else null), since the dialogs are
// modal and the view may change under them. Holds nothing between calls.
class Printing
{
public:
    using ShownPicture = std::function<PicScene *()>;

    // The print dialog, then the page drawn on the writing thread.
    static void print(const ShownPicture &shownPicture, QWidget *parent);
    // The print preview, its pages drawn here whenever it asks.
    static void preview(const ShownPicture &shownPicture, QWidget *parent);

private:
    // Prints the scene's picture on printer, fitted into its printable area.
    static void printOn(PicScene *scene, QPrinter *printer);
};
