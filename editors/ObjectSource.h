#pragma once
// The design of a database object as the SQL editor opens it, read from the database apart from any
// window: the object the connections window has active (or a template for a new one), its statement as
// the database holds it (Oracle's data dictionary, the dialect's "SV_ObjectSource" terms, the views and
// procedures rowsets), the header words of its engine and kind, and the words in front of its name.

#include "CConnection.h"
#include "CNode.h"
#include "DesignText.h"

#include <QString>

class ObjectSource
{
public:
    struct Design
    {
        int type = -1;
        CNode node;
        CConnection connection;
        QString text; // line breaks CR LF, without the header words it began with (Auto), else as read
        DesignText design;
        QString status; // the object's last change and state, where the engine tells them
        bool oracle = false;
        bool alterTerms = false; // an Oracle sequence: its alter terms may be appended to the text
    };

    // The design of the tree's active object of type `type`, or, with a template `source`, of a new one
    // in the tree's active node. Raises when it cannot be read (no active object, a failing query, an
    // object whose source is empty).
    static Design read(int type, const QString &source);
};
