/*
 * Lays out three restricted text fields and two image buttons, and forwards clicks to its owner's
 * callbacks. The upload button calls requestUpload, which passes the trimmed texts to onUpload;
 * the close button calls onClose. Either callback may be unset, and then the click does nothing.
 */
#include "services/CloudUploadForm.h"

#include "services/ExchangeIcon.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

namespace
{
    const juce::String lettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

    std::unique_ptr<TextFieldWithLabel> makeField (const char* name, const char* label, int maxLength,
                                                   const juce::String& allowed)
    {
        auto field = std::make_unique<TextFieldWithLabel> (name, label, juce::String(), 120, 360, 32);
        // The editor refuses typed or pasted text beyond maxLength and any character outside
        // allowed, so the user's input only holds these characters.
        field->getTextEditor().setInputRestrictions (maxLength, allowed);
        return field;
    }
}

CloudUploadForm::CloudUploadForm()
{
    // The user name's 32-character limit equals CloudProtocol::maxUserNameLength.
    userNameField = makeField ("fldUserName", "User Name:", 32, lettersAndDigits + " ");
    fileNameField = makeField ("fldFileName", "File Name:", 32, lettersAndDigits + "_-. ");
    descriptionField = makeField ("fldFileDesc", "Description:", 64, lettersAndDigits + "_-.,;:!?'/* ");

    uploadButton = std::make_unique<SingleFrameImgButton> (loadExchangeIcon ("upload_w128.png"), 1.0f);
    uploadButton->onClick = [this] (const juce::MouseEvent&) { requestUpload(); };

    closeButton = std::make_unique<SingleFrameImgButton> (loadExchangeIcon ("cancel_w128.png"), 1.0f);
    closeButton->setAlpha (0.75f);
    closeButton->onClick = [this] (const juce::MouseEvent&) { if (onClose) onClose(); };

    for (juce::Component* c : { (juce::Component*) userNameField.get(), (juce::Component*) fileNameField.get(),
                                (juce::Component*) descriptionField.get(), (juce::Component*) uploadButton.get(),
                                (juce::Component*) closeButton.get() })
        addAndMakeVisible (c);
}

CloudUploadForm::~CloudUploadForm() = default;

void CloudUploadForm::requestUpload()
{
    if (onUpload)
        onUpload (userNameField->getTextEditor().getText().trim(),
                  fileNameField->getTextEditor().getText().trim(),
                  descriptionField->getTextEditor().getText().trim());
}

void CloudUploadForm::resized()
{
    const int w = getWidth();
    // The fields stack 40 pixels apart at full width less 10-pixel margins. With a width of 600,
    // each field is 580 wide and the close button sits at x 555.
    userNameField->setBounds (10, 10, w - 20, 40);
    fileNameField->setBounds (10, 50, w - 20, 40);
    descriptionField->setBounds (10, 90, w - 20, 40);
    // The upload button keeps its place whatever the width, beside the fields' ends.
    uploadButton->setBounds (510, 70, 50, 50);
    closeButton->setBounds (w - 45, 5, 40, 40);
}
