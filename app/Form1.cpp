/*
 * Builds the window's controls once, in the constructor, and ties their clicks to the handlers at
 * the end. One button passes the picture box to LoadAndDraw, the other closes the form, and a
 * click on the picture does nothing. The form owns the controls through its unique_ptr members,
 * and Controls() is given references to them.
 */
#include "app/Form1.h"

#include "drawing/DrawingArea.h"
#include "drawing/LoadAndDraw.h"
#include "platform/drawing/SystemColors.h"

using namespace platform;
using namespace platform::Forms;

Form1::Form1()
    : Form()
{
    InitializeComponent();
}

void Form1::Dispose(bool disposing)
{
    // The null test matters: components is never set, so only the base call below does any work.
    if (disposing && components) components->Dispose();
    Form::Dispose(disposing);
}

void Form1::InitializeComponent()
{
    button1 = std::make_unique<Button>();
    button2 = std::make_unique<Button>();
    pictureBox1 = std::make_unique<PictureBox>();
    SuspendLayout();

    button1->Location(Drawing::Point(696, 64));
    button1->Name("button1");
    button1->Size(Drawing::Size(75, 32));
    button1->TabIndex(0);
    button1->Text("nacitaj a kresli");
    button1->Click += EventHandler(this, &Form1::button1_Click);

    // No Size is set here, so this button keeps Button's default.
    button2->Location(Drawing::Point(696, 256));
    button2->Name("button2");
    button2->TabIndex(1);
    button2->Text("ukonci");
    button2->Click += EventHandler(this, &Form1::button2_Click);

    pictureBox1->BackColor(Drawing::SystemColors::ActiveCaptionText());
    // Place and size come from DrawingArea, so the box follows its constants.
    pictureBox1->Location(drawing::DrawingArea::kLocation);
    pictureBox1->Name("pictureBox1");
    pictureBox1->Size(drawing::DrawingArea::kSize);
    pictureBox1->TabIndex(2);
    pictureBox1->TabStop(false);
    pictureBox1->Click += EventHandler(this, &Form1::pictureBox1_Click);

    AutoScaleBaseSize(Drawing::Size(5, 13));
    ClientSize(Drawing::Size(784, 438));
    Controls().Add(*pictureBox1);
    Controls().Add(*button2);
    Controls().Add(*button1);
    Name("Form1");
    Text("Form1");
    ResumeLayout(false);
}

void Form1::button1_Click(Object* /*sender*/, EventArgs* /*e*/)
{
    drawing::LoadAndDraw(*pictureBox1);
}

void Form1::button2_Click(Object* /*sender*/, EventArgs* /*e*/)
{
    Close();
}

void Form1::pictureBox1_Click(Object* /*sender*/, EventArgs* /*e*/) { }
