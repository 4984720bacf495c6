#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TextFieldWithLabel;
class SingleFrameImgButton;

/** The form in which a file is named before it goes to the exchange: user name, file
    name and description, an upload and a close button. It paints nothing itself (its
    owner's background shows through) and leaves the checks and the request to the owner,
    which receives the typed texts, trimmed, through onUpload. */
class CloudUploadForm : public juce::Component
{
public:
    CloudUploadForm();
    ~CloudUploadForm() override;

    std::function<void (const juce::String& userName, const juce::String& fileName,
                        const juce::String& description)> onUpload;
    std::function<void()> onClose;

    /** Hands the three texts, without surrounding blanks, to onUpload. */
    void requestUpload();

    TextFieldWithLabel& getUserNameField() noexcept    { return *userNameField; }
    TextFieldWithLabel& getFileNameField() noexcept    { return *fileNameField; }
    TextFieldWithLabel& getDescriptionField() noexcept { return *descriptionField; }
    SingleFrameImgButton& getUploadButton() noexcept   { return *uploadButton; }
    SingleFrameImgButton& getCloseButton() noexcept    { return *closeButton; }

    void resized() override;

private:
    std::unique_ptr<TextFieldWithLabel> userNameField, fileNameField, descriptionField;
    std::unique_ptr<SingleFrameImgButton> uploadButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudUploadForm)
};
