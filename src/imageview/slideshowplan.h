#pragma once

#include <QString>
#include <QStringList>

#include <random>

// The order a slideshow shows pictures in when the user chose more than
// stepping forward through one folder ("Prefs/SlideRandom", "SlideLoop",
// "SlideSubfolders"): the pictures of the folder in its listing's order,
// then, with sub-folders, those of every sub-folder below it (sub-folders by
// name, depth first, each folder's pictures by name, so the order is the
// same on every run); in random order each picture once per round. At the
// end (of the folder, or of a round) it begins again, or says stop. The
// image scene owns one while a slideshow runs.
class SlideshowPlan
{
public:
    struct Options
    {
        bool random = false;
        bool loop = true;
        bool subfolders = false;

        // Stepping forward through the folder with wrapping, as always.
        bool isPlain() const { return !random && loop && !subfolders; }
    };
    // The options as the preferences stored them.
    static Options stored();

    // pictures: the folder's own pictures in its listing's order; start: the
    // picture on show, the first of the slideshow. seed: of the random order.
    void begin(const QStringList &pictures,
               const QString &folder,
               const QString &start,
               const Options &options,
               quint32 seed = std::random_device {}());
    // The next picture's path; "" when the slideshow ends here.
    QString next();
    // Every picture of the slideshow, in the order of the round going on.
    const QStringList &round() const { return order; }

    // The pictures in the folders below folder, in the order above; a folder
    // reached twice (through a link) or not readable gives nothing.
    static QStringList subfolderPictures(const QString &folder, const QStringList &nameFilters);

    // Folders deeper than this below the slideshow's folder are left out.
    static constexpr int deepest = 32;
    // A tree holding more pictures below than this gives only the first ones:
    // the tree is read when the slideshow starts.
    static constexpr int mostPictures = 200000;

private:
    // A new random round; notFirst is a copy, since the round replaces order.
    void shuffleRound(QString notFirst);

    Options options;
    QStringList pictures; // in their fixed order
    QStringList order;    // the round going on
    int position = 0;
    std::mt19937 random;
};
