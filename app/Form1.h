#pragma once
// The program's one window: the drawing area on the left, the load-and-draw and quit buttons on
// the right.

#include "platform/forms/Button.h"
#include "platform/componentmodel/Container.h"
#include "platform/forms/Form.h"
#include "platform/forms/PictureBox.h"

#include <memory>

class Form1 : public platform::Forms::Form {
public:
    Form1();

protected:
    void Dispose(bool disposing) override;

private:
    std::unique_ptr<platform::Forms::Button> button1;
    std::unique_ptr<platform::Forms::Button> button2;
    std::unique_ptr<platform::Forms::PictureBox> pictureBox1;
    // Never created: the window has no non-visual components.
    std::unique_ptr<platform::ComponentModel::Container> components;

    void InitializeComponent();
    void button1_Click(platform::Forms::Object* sender, platform::Forms::EventArgs* e);
    void button2_Click(platform::Forms::Object* sender, platform::Forms::EventArgs* e);
    void pictureBox1_Click(platform::Forms::Object* sender, platform::Forms::EventArgs* e);
};
