/* The social screens' shared look: the back or close button of a stack's navigation bar and
   the two buttons on a container's shade. */
NavigationBackButton { background-image: socialImages/back; width: 30; height: 30; }
modal_back_button { background-image: socialImages/back; width: 30; height: 30; }
modal_close_button { background-image: socialImages/close; width: 30; height: 30; }
