/* The social library's styles. */
@socialRed: #e53b2c;

/* The left button of a sign-in stack: red on the light navigation bar, as the bars' other
   buttons. */
login-buttonCancel { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed; }
login_barButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed; }
FollowButton { font-name: HelveticaNeue-Light; font-size: 14; title-color: #ffffff;
               background-color: @socialRed; corner-radius: 4; adjusts-font-size: true; }
SendButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed; }

/* The social screens' shared look: the back or close button of a stack's navigation bar and
   the two buttons on a container's shade. */
NavigationBackButton { background-image: socialImages/back_button; width: 30; height: 30; }
modal_back_button { background-image: socialImages/back_button; width: 30; height: 30; }
modal_close_button { background-image: socialImages/close; width: 30; height: 30; }

/* The sign-in start screen. */
login-logo { image: socialImages/login-logo; width: 180; height: 60; }
login-faceboook-button { font-name: HelveticaNeue-Medium; font-size: 16; title-color: #ffffff;
                         background-color: #3b5998; corner-radius: 4; width: 260; height: 48; }
login-register-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff;
                        background-color: @socialRed; corner-radius: 4; width: 140; height: 44;
                        adjusts-font-size: true; title-insets: 0 6 0 6; }
login-loginemail-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff;
                          background-color: #4a4a4a; corner-radius: 4; width: 140; height: 44;
                          adjusts-font-size: true; title-insets: 0 6 0 6; }
login-terms-button { font-name: HelveticaNeue-Light; font-size: 12; title-color: #6d6d72;
                     width: 220; height: 30; }

/* The e-mail sign-in and the reset-password forms. */
loginemail-email-field { font-name: HelveticaNeue-Light; font-size: 17; text-color: #000000;
                         background-color: #ffffff; width: 290; height: 45; }
loginemail-password-field { font-name: HelveticaNeue-Light; font-size: 17; text-color: #000000;
                            background-color: #ffffff; width: 290; height: 45; }
loginemail-login-button { font-name: HelveticaNeue-Medium; font-size: 16; title-color: #ffffff;
                          background-color: @socialRed; corner-radius: 4; width: 290; height: 44; }
loginemail-resetpassword-button { font-name: HelveticaNeue-Light; font-size: 14;
                                  title-color: @socialRed; }
resetpassword-email-field { font-name: HelveticaNeue-Light; font-size: 17; text-color: #000000;
                            background-color: #ffffff; width: 290; height: 45; }
resetpassword-reset-button { font-name: HelveticaNeue-Medium; font-size: 16; title-color: #ffffff;
                             background-color: @socialRed; corner-radius: 4; width: 290;
                             height: 44; }

/* The last-user sign-in. */
loginlastuser-user-image { width: 100; height: 100; corner-radius: 50; }
loginlastuser-greeting-label { font-name: HelveticaNeue-Medium; font-size: 22;
                               text-color: #333333; text-align: center; }
loginlastuser-description-label { font-name: HelveticaNeue-Light; font-size: 15;
                                  text-color: #6d6d72; text-align: center; }
loginlastuser-login-button { font-name: HelveticaNeue-Medium; font-size: 16; title-color: #ffffff;
                             background-color: @socialRed; corner-radius: 4; width: 260;
                             height: 44; }
loginlastuser-notyou-button { font-name: HelveticaNeue-Light; font-size: 15;
                              title-color: @socialRed; width: 200; height: 30; }

/* The account form and its rows. */
editProfile_saveButton { font-name: HelveticaNeue-Medium; font-size: 17; title-color: #ffffff;
                         background-color: @socialRed; height: 60; }
register-addavatar-button { font-name: HelveticaNeue-Light; font-size: 13; title-color: @socialRed;
                            width: 100; height: 100; adjusts-font-size: true; }
registercell-name-label { font-name: HelveticaNeue-Light; font-size: 16; text-color: #6d6d72; }
registercell-value-field { font-name: HelveticaNeue; font-size: 16; text-color: #000000; }

/* The upload bar's fill. */
progressbar_bar { background-color: @socialRed; }

/* Photo capture: the source sheet's titles (and the picker's bar tint); the collage's side and
   share buttons. */
capturePhoto-acionSheet { font-color: @socialRed; }
collage-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed;
                 border-width: 1; border-color: @socialRed; corner-radius: 4; }
collage-share-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff;
                       background-color: @socialRed; corner-radius: 4; }

/* The comments: a row's avatar, name, age and text. */
commentCell_avatar { width: 40; height: 40; corner-radius: 20; }
commentCell_name { font-name: HelveticaNeue-Medium; font-size: 14; text-color: #333333; }
commentCell_duration { font-name: HelveticaNeue-Light; font-size: 12; text-color: #9b9b9b;
                       text-align: right; }
commentCell_comment { font-name: HelveticaNeue-Light; font-size: 14; text-color: #333333; }

/* The profile header: avatar, name, age, location, the photo count and the follower and
   following counts (numbers inside the phone's count buttons), Follow, Edit and Report; the
   tablet's follow list under it. */
userProfile-avatar { corner-radius: 8; }
userProfile-nameLabel { font-name: HelveticaNeue-Medium; font-size: 20; text-color: #333333; }
userProfile-complaintUser { image: socialImages/photosCell-more; font-name: HelveticaNeue-Light; font-size: 13;
                            title-color: @socialRed;
                            width: 60; height: 30; }
userProfile-ageLabel { font-name: HelveticaNeue-Light; font-size: 14; text-color: #6d6d72; }
userProfile-locationLabel { font-name: HelveticaNeue-Light; font-size: 14; text-color: #6d6d72; }
userProfile-followButton { font-name: HelveticaNeue-Light; font-size: 14; title-color: #ffffff;
                           background-color: @socialRed; corner-radius: 4; width: 120;
                           height: 30; }
userProfile-editButton { font-name: HelveticaNeue-Light; font-size: 14; title-color: @socialRed;
                         border-width: 1; border-color: @socialRed; corner-radius: 4; width: 120;
                         height: 30; }
/* In a phone's bar, where the title needs the room beside it. */
userProfile-editButton~phone { width: 90; }
userProfile-photoCountLabel { font-name: HelveticaNeue-Medium; font-size: 16;
                              text-color: #333333; height: 20; }
userProfile-photoCountDescription { font-name: HelveticaNeue-Light; font-size: 12;
                                    text-color: #6d6d72; text-align: center; height: 15; }
userProfile-followersButton { font-name: HelveticaNeue-Light; font-size: 12; title-color: #6d6d72; }
userProfile-followersCountLabel { font-name: HelveticaNeue-Medium; font-size: 16;
                                  text-color: #333333; text-align: center; height: 20; }
userProfile-followingsButton { font-name: HelveticaNeue-Light; font-size: 12; title-color: #6d6d72; }
/* On phones the count stands in the button's top 20 points and its word under it. */
userProfile-followersButton~phone, userProfile-followingsButton~phone { title-insets: 20 0 0 0; }
userProfile-followingCountLabel { font-name: HelveticaNeue-Medium; font-size: 16;
                                  text-color: #333333; text-align: center; height: 20; }
followTable { background-color: #ffffff; }
/* People lists: a person's row (avatar, name, how long ago, Follow / Unfollow) and the likers'
   bar button. */
userAction-avatar { width: 38; height: 38; }
userAction-name { font-name: HelveticaNeue-Medium; font-size: 15; text-color: #333333; }
userAction-duration { font-name: HelveticaNeue-Light; font-size: 12; text-color: #9b9b9b; }
userAction-followButton { font-name: HelveticaNeue-Medium; font-size: 13; title-color: @socialRed;
                          width: 84; adjusts-font-size: true; }
likesView-likeButton { image: socialImages/likes-heart; width: 30; height: 30; }

/* Find friends: the search field with its icon and clear button, the table, the Facebook
   friends' header and the rows. */
searchContainer { background-color: #e9e9ee; height: 42; }
addFriends_SearchText { font-name: HelveticaNeue-Light; font-size: 15; text-color: #333333;
                        background-color: #ffffff; corner-radius: 5; }
search_placeholderText { font-name: HelveticaNeue-Light; font-size: 15; text-color: #9b9b9b; }
addfriend_icon_search { image: socialImages/addFriends-search; width: 15; height: 15; }
search_textClear { image: socialImages/search-clear; width: 28; height: 28; }
search_table { background-color: #ffffff; }
search_FBHeader { background-color: #f7f7f7; }
search_FBHeader_label { font-name: HelveticaNeue-Light; font-size: 14; text-color: #6d6d72;
                        text-align: center; }
search_FBHeader_followAll { font-name: HelveticaNeue-Medium; font-size: 13;
                            title-color: @socialRed; width: 110; height: 24; }
userShort-nameLabel { font-name: HelveticaNeue-Medium; font-size: 15; text-color: #333333;
                      width: 190; height: 20; }
userShort-locationLabel { font-name: HelveticaNeue-Light; font-size: 12; text-color: #9b9b9b;
                          height: 16; }

/* Notifications: the table, the tablet's header and the rows (unread rows are pale yellow in
   code). */
notificationsTable { background-color: #ffffff; }
notifications_headerLabel { font-name: HelveticaNeue-Medium; font-size: 17; text-color: #333333; }
userShortViewComment { background-color: #ffffff; }
userShort-timeLabel { font-name: HelveticaNeue-Light; font-size: 11; text-color: #9b9b9b;
                      width: 120; height: 15; }
notifications-attributedLabel { font-name: HelveticaNeue-Light; font-size: 14;
                                text-color: #333333; }
notifications-attributedLabelLink { font-name: HelveticaNeue-Medium; font-size: 14;
                                    text-color: #333333; }
notifications-attributedLabelAction { font-name: HelveticaNeue-Medium; font-size: 14;
                                      text-color: @socialRed; }

/* The share-photo screen: the close button on its white top bar (phones), the Facebook and
   Twitter toggles in their row and the share button along the bottom. */
closeControlForWhiteBackground { image: socialImages/close; width: 30; height: 30; }
shareView_facebookButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: #3b5998;
                           height: 44; }
shareView_twitterButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: #1da1f2;
                          height: 44; }
shareView_shareButton { font-name: HelveticaNeue-Medium; font-size: 17; title-color: #ffffff;
                        background-color: @socialRed; height: 50; }

/* The feed: the title-view button that opens the feed filter, the gender button, the bottom bar
   with the add-photo and notifications buttons (the unread count drawn over its badge), and the
   banner bar that takes the bottom bar's place. */
feed-filterButton { font-name: HelveticaNeue-Medium; font-size: 17; title-color: #333333;
                    width: 160; height: 44; }
feed-genderButton { font-name: HelveticaNeue-Light; font-size: 15; title-color: @socialRed;
                    width: 70; height: 30; }
feed_add_photo_view { background-color: #f7f7f7; height: 50; }
feed_banner_view { background-color: #ffffff; height: 50; }
feed-addPhotoButton { image: socialImages/feed-addPhoto; width: 36; height: 36; }
feed_notificationsButton { font-name: HelveticaNeue-Medium; font-size: 12; title-color: #ffffff;
                           image: socialImages/feed-notifications; width: 72; height: 44; }

/* Photo cells: the long cells' header, actions row and summaries, the tablet tile's bar, and the
   follow button of the photo detail's cells. */
photosCell-nameLabel { font-name: HelveticaNeue-Medium; font-size: 14; text-color: #262626; }
photosCell-timeLabel { font-name: HelveticaNeue-Light; font-size: 12; text-color: #8e8e93; }
photosCell-likeButton { image: socialImages/photosCell-like; selected-image: socialImages/photosCell-liked;
                        font-name: HelveticaNeue-Light; font-size: 13; title-color: #8e8e93;
                        width: 80; height: 35; adjusts-font-size: true; }
photosCell-commentButton { image: socialImages/photosCell-comment; font-name: HelveticaNeue-Light;
                           font-size: 13; title-color: #8e8e93; width: 110; height: 35;
                           adjusts-font-size: true; }
photosCell-moreButton { image: socialImages/photosCell-more; width: 40; height: 35; }
photosCell-likersImage { image: socialImages/photosCell-likers; width: 12; height: 12; }
photosCell-commentsImage { image: socialImages/photosCell-comments; width: 12; height: 12; }
photosCell-likersLabel { font-name: HelveticaNeue-Light; font-size: 13; text-color: #262626; }
photosCell-likersLabelLink { font-name: HelveticaNeue-Medium; font-size: 13; }
photosCell-likersShortInfo { font-name: HelveticaNeue-Medium; font-size: 13; }
photosCell-shortInfo { font-name: HelveticaNeue-Medium; font-size: 13; text-color: @socialRed; }
photosCell-followButton { font-name: HelveticaNeue-Light; font-size: 13; width: 110; height: 26;
                          adjusts-font-size: true; }
photo_detail_follow { title-color: #ffffff; background-color: @socialRed; corner-radius: 4;
                      adjusts-font-size: true; title-insets: 0 6 0 6; }
photo_detail_following { title-color: @socialRed; background-color: #ffffff; border-color: @socialRed;
                         border-width: 1; corner-radius: 4; adjusts-font-size: true;
                         title-insets: 0 6 0 6; }
photosCell-likeButtonPad { image: socialImages/photosCell-like; selected-image: socialImages/photosCell-liked;
                           font-name: HelveticaNeue-Light; font-size: 13; title-color: #4a4a4a;
                           width: 60; height: 40; }
photosCell-commentButtonPad { image: socialImages/photosCell-comment; font-name: HelveticaNeue-Light;
                              font-size: 13; title-color: #4a4a4a; width: 60; height: 40; }
photosCell-nameLabelPad { font-name: HelveticaNeue-Medium; font-size: 13; text-color: #262626; }
photosCell-timeLabelPad { font-name: HelveticaNeue-Light; font-size: 11; text-color: #8e8e93; }
/* The profile screen: the placeholder of a person without photos. */
userProfile-noPhoto { background-color: #ffffff; }
userProfile-noPhotoLabel { font-name: HelveticaNeue-Light; font-size: 15; text-color: #8e8e93;
                           text-align: center; height: 24; }
userProfile-noPhotoImage { image: socialImages/userProfile-noPhoto; width: 75; height: 75; }
/* Photo detail on tablets: the author's panel (the follow button takes its colours from
   photo_detail_follow and photo_detail_following). */
photo_detail_avatar { width: 70; height: 70; corner-radius: 35; background-color: #eeeeee; }
photo_detail_name { font-name: HelveticaNeue-Medium; font-size: 15; text-color: #262626; height: 20; }
photo_detail_time { font-name: HelveticaNeue-Light; font-size: 12; text-color: #8e8e93; height: 18; }
photo_detail_like { image: socialImages/photosCell-like; selected-image: socialImages/photosCell-liked;
                    width: 44; height: 44; }
photo_detail_report { image: socialImages/photosCell-more; width: 44; height: 35; }
